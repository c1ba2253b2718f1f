/*
 * Decodes binary scene units one at a time, each into a frame that goes to the caller. open() must
 * come first: it reads the configuration into m_state, and whether that leaves an animation mask
 * decides which parser readUnit() creates for the units. decode() fetches its data and
 * decodeBuffer() is given it, but both go through readUnit(). m_state carries identifiers and
 * configuration from one unit to the next, so the order of the units matters. Two configuration
 * keys add text dumps along the way.
 */
#include "codec/Common/bifs/BI_Decoders.h"

#include "codec/Common/bifs/BI_ConditionalPrintVisitor.h"
#include "codec/Common/bifs/ML_SceneDecoder.h"
#include "codec/Common/bifs/anim/BI_AnimParser.h"
#include "codec/Common/bifs/commands/BI_BinParser.h"
#include "general/os/OS_Config.h"

namespace {

constexpr uint32_t kObjectTypeSystemsVersion2 = 2;

// The low 16 bits of a stream's version identifier.
constexpr int kMinorVersionBits = 11;
constexpr uint32_t kMinorVersionMask = (1U << kMinorVersionBits) - 1;
constexpr uint32_t kMajorVersionMask = 0x1F;

/// The file that a configuration key names, for appending; null when there is none.
OS_File openDump(std::string_view key)
{
    const char* name = OS_getConfig(key);
    return name ? OS_openOutput(name, "a") : nullptr;
}

/// Turns each access unit of a BIFS command stream or BIFS-Anim stream into one frame.
class ML_BIFSDecoder final : public ML_SceneDecoder {
public:
    OS_Status open(const ML_DecoderOpenParams& params) override;
    OS_Status decode(double time, uint32_t flag, UT_DecodedUnit& decoded) override;
    OS_Status decodeBuffer(double time, std::span<const uint8_t> data, UT_DecodedUnit& decoded);

private:
    /// Null for a damaged unit.
    std::unique_ptr<SG_Frame> readUnit(double time, std::span<const uint8_t> data, bool isRandomAccessPoint);
    bool parse(BI_StreamParser&& parser, std::unique_ptr<SG_Frame>& frame, double time);
    void dumpUpdates(const SG_UpdateFrame& frame);

    BI_UpdateState m_state;
    SG_Weak<SG_Scene> m_animatedScene;
    uint32_t m_esId = 0;
};

OS_Status ML_BIFSDecoder::open(const ML_DecoderOpenParams& params)
{
    m_esId = params.ES_ID;
    // The low 11 bits are the minor version and the next 5 the major: 0x1003 gives major 2 and
    // minor 3, which isDeprecatedVersion() counts as deprecated.
    m_state.setVersionPair(params.versionId >> kMinorVersionBits & kMajorVersionMask,
                           params.versionId & kMinorVersionMask);

    const OS_File trace = openDump("dump.output");
    if (trace)
        OS_print(trace.get(), "# ES %d: BIFSConfig\n", static_cast<int>(m_esId));
    if (!m_state.getConfigNode()) // past scene.maxMemory, which has said so
        return kOutOfMemory;
    BI_BinIn in(specificInfo(params), trace.get());
    BI_BinParser parser(in, m_state);
    parser.setEsId(m_esId);
    if (!parser.readConfig(params.objectTypeIndication == kObjectTypeSystemsVersion2 ? 2 : 1))
        return kBadDecoderSpecificInfo;

    // getConfig() returns a copy of the node's values, so it is taken after readConfig() for the
    // properties to show them.
    m_config = m_state.getConfig();
    if (m_state.getAnimationMask())
        m_animatedScene = static_cast<SG_Scene*>(params.scene);
    return kOk;
}

OS_Status ML_BIFSDecoder::decode(double time, uint32_t flag, UT_DecodedUnit& decoded)
{
    UT_AccessUnit unit;
    OS_TRY(fetch(time, flag, unit));
    const double unitTime = toSeconds(unit.cts);
    std::unique_ptr<SG_Frame> frame = readUnit(unitTime, unit.data, unit.isRandomAccessPoint);
    // Released only after readUnit(), which reads the unit's data, but before the check, so that a
    // damaged unit is given back too.
    unit.release();
    if (!frame)
        return kDecoderError;

    // The kind makes the cast valid. The dump has to come before handOver(), which gives the frame
    // away.
    if (frame->getKind() == SG_Frame::Kind::kUpdate)
        dumpUpdates(static_cast<const SG_UpdateFrame&>(*frame));
    return handOver(std::move(frame), unitTime, decoded);
}

OS_Status ML_BIFSDecoder::decodeBuffer(double time, std::span<const uint8_t> data, UT_DecodedUnit& decoded)
{
    std::unique_ptr<SG_Frame> frame = readUnit(time, data, false);
    return frame ? handOver(std::move(frame), time, decoded) : kDecoderError;
}

std::unique_ptr<SG_Frame> ML_BIFSDecoder::readUnit(double time, std::span<const uint8_t> data,
                                                   bool isRandomAccessPoint)
{
    const OS_File trace = openDump("dump.output");
    if (trace) {
        OS_print(trace.get(), "# ES %d: AU timeStamp=%g randomAccess=%d\n", static_cast<int>(m_esId), time,
                 isRandomAccessPoint ? 1 : 0);
    }
    BI_BinIn in(data, trace.get());
    std::unique_ptr<SG_Frame> frame;
    // Each parser is a temporary that lives until parse() returns. A new one for each unit also
    // sees the current configuration, which BI_StreamParser copies when it is constructed.
    const bool isSound = m_state.getAnimationMask() ? parse(BI_AnimParser(in, m_state), frame, time)
                                                    : parse(BI_BinParser(in, m_state), frame, time);
    // After a fault the frame may hold the commands before it; they are dropped, so the caller
    // gets a whole unit or an error.
    return isSound ? std::move(frame) : nullptr;
}

bool ML_BIFSDecoder::parse(BI_StreamParser&& parser, std::unique_ptr<SG_Frame>& frame, double time)
{
    parser.setEsId(m_esId);
    return parser.read(frame, time, m_animatedScene.get());
}

void ML_BIFSDecoder::dumpUpdates(const SG_UpdateFrame& frame)
{
    const OS_File dump = openDump("updatedump.output");
    if (!dump)
        return;
    // Prints with the live state, so command buffers nested in these commands are decoded into it
    // as well.
    BI_ConditionalPrintVisitor printer(dump.get(), m_state);
    for (const auto& command : frame.getUpdates()) {
        OS_print(dump.get(), "# Update %f\n", frame.getTime());
        printer.printUpdate(*command);
        printer.printText("\n\n");
    }
}

} // namespace

OS_Status ML_BIFSDecoder_Setup(ML_DecoderSetupTable* table)
{
    return UT_Decoder::setUp<ML_BIFSDecoder>(table);
}
