/*
 * Builds a synthetic BIFS scene in memory and times its way from an access unit to a decoded
 * frame. The large scene is also decoded once, printed as text and timed through the text decoder,
 * so both formats carry the same nodes. A scene a tenth as large shows how the time grows.
 */
#include "bench/support/MutedOutput.h"
#include "bench/support/Ratio.h"
#include "general/scenegraph/text/SG_PrintVisitor.h"
#include "general/util/UT_Text.h"
#include "tests/support/bifs/BifsWriter.h"
#include "tests/support/bifs/SceneStream.h"

#include <stdexcept>

namespace {

constexpr BifsWriter::Config kConfig{.idBits = 20};
// Transform2D, Shape, Appearance, Material2D, Curve2D and Coordinate2D. So 30,000 nodes make 5,000
// sprites, and the root group comes on top.
constexpr uint32_t kNodesPerSprite = 6;
constexpr uint32_t kPointsPerSprite = 8;

/// Coloured outlines, each under a transform with an identifier.
Bytes makeScene(uint32_t nodes)
{
    const uint32_t sprites = nodes / kNodesPerSprite;
    BifsWriter out(kConfig);
    out.scene().node("OrderedGroup").field("children").list(sprites);
    for (uint32_t sprite = 0; sprite < sprites; ++sprite) {
        const auto x = static_cast<float>(sprite % 640) * 0.5F;
        out.node("Transform2D", sprite).field("translation").floats({x, -x}).field("children").list(1);
        out.node("Shape").field("appearance").node("Appearance").field("material").node("Material2D");
        out.field("emissiveColor").floats({0.25F, 0.5F, 1}).field("filled").bits("1").end().end();
        out.field("geometry").node("Curve2D").field("point").node("Coordinate2D");
        out.field("point").list(kPointsPerSprite);
        for (uint32_t point = 0; point < kPointsPerSprite; ++point)
            out.floats({x + static_cast<float>(point), static_cast<float>(point * point)});
        // Closes Coordinate2D, Curve2D, Shape and Transform2D, in that order; Material2D and
        // Appearance were closed above.
        out.end().end().end().end();
    }
    return out.end().endScene().bytes();
}

std::string toText(const Bytes& unit)
{
    SceneStream stream(kConfig.toBytes(), {.objectType = 2});
    if (stream.play(unit) != kOk)
        throw std::runtime_error("the scene does not decode");
    return stream.print();
}

/// From the access unit to the frame, and the frame's deletion.
double measureDecoding(SceneStream&& stream, std::span<const uint8_t> unit)
{
    // The caller has already built the stream, so its setup stays out of the time.
    return measure([&] {
        if (stream.decodeBuffer(unit).status != kOk)
            throw std::runtime_error("the scene does not decode");
    });
}

double measureBinary(const Bytes& unit)
{
    return measureDecoding(SceneStream(kConfig.toBytes(), {.objectType = 2}), unit);
}

double measureText(const std::string& text)
{
    // Both guards live until the function returns, so they cover the measurement too.
    const MutedOutput muted;
    const MutedOutput mutedErrors(stderr);
    return measureDecoding(SceneStream({}, {.setup = ML_WRLDecoder_Setup}), UT_asBytes(text));
}

} // namespace

void runBenchmarks()
{
    const Bytes small = makeScene(3'000);
    const Bytes large = makeScene(30'000);
    const double smallTime = measureBinary(small);
    const double largeTime = measureBinary(large);
    const double textTime = measureText(toText(large));

    reportRatio("30,000 nodes from BIFS / from text", largeTime, textTime, 1.0);
    // Linear growth over ten times the nodes gives 10, so 12 leaves a fifth to spare.
    reportRatio("30,000 nodes from BIFS / 3,000", largeTime, smallTime, 12.0);
}
