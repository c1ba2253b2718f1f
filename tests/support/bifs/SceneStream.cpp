/*
 * Plays the host to a scene decoder through its C function table. The constructor fills in the
 * callbacks, sets the decoder up and opens it, and a failure is kept in m_openStatus instead of
 * being thrown. Units then reach the decoder in two ways: queued ones are fetched by `decode`
 * through getAccessUnit and releaseAccessUnit, while `decodeBuffer` hands one over directly.
 * Frames come back as raw pointers, which the results take into ownership, and `play` also applies
 * them to the scene kept here.
 */
#include "tests/support/bifs/SceneStream.h"

#include "general/scenegraph/text/SG_PrintVisitor.h"

#include <cmath>
#include <tuple>

namespace {

constexpr uint32_t kTimeScale = 1000;
constexpr uint32_t kSceneDescriptionStream = 3;

} // namespace

SceneStream::SceneStream(std::span<const uint8_t> config, const Options& options)
{
    m_table.version = kDecoderInterfaceVersion;
    // The static callbacks find their object through this pointer, so the object must stay at its
    // address.
    m_table.hostContext = this;
    m_table.getAccessUnit = getAccessUnit;
    m_table.releaseAccessUnit = releaseAccessUnit;
    const ML_DecoderOpenParams params{.ES_ID = kEsId,
                                      .timeScale = kTimeScale,
                                      .streamType = kSceneDescriptionStream,
                                      .objectTypeIndication = options.objectType,
                                      .decoderSpecificInfo = config.data(),
                                      .decoderSpecificInfoLength = static_cast<uint32_t>(config.size()),
                                      .versionId = options.versionId,
                                      .scene = options.animatedScene};
    m_openStatus = options.setup(&m_table);
    if (m_openStatus == kOk)
        m_openStatus = m_table.open(&m_table, &params);
}

SceneStream::~SceneStream()
{
    // Only an opened decoder is closed. This happens while the queue and the unit on loan still
    // exist, as members go after this body.
    if (m_openStatus == kOk)
        std::ignore = m_table.close(&m_table);
}

void SceneStream::queue(std::span<const uint8_t> unit, double time)
{
    // The bytes are copied, so the caller may drop its own. Rounding keeps a product just below a
    // whole number from losing a millisecond.
    m_waiting.push_back({Bytes(unit.begin(), unit.end()), std::llround(time * kTimeScale)});
}

SceneStream::Result SceneStream::decode(double time)
{
    Result result;
    void* frame = nullptr;
    uint32_t unused = 0;
    result.status = m_table.decode(&m_table, time, &result.time, &frame, &unused, &unused, 0);
    result.frame.reset(static_cast<SG_Frame*>(frame));
    return result;
}

SceneStream::Result SceneStream::decodeBuffer(std::span<const uint8_t> unit, double time)
{
    void* frame = nullptr;
    uint32_t unused = 0;
    const OS_Status status = m_table.decodeBuffer(
        &m_table, 0.0, time, unit.data(), static_cast<uint32_t>(unit.size()), &frame, &unused, &unused);
    return {status, time, std::unique_ptr<SG_Frame>(static_cast<SG_Frame*>(frame))};
}

OS_Status SceneStream::play(std::span<const uint8_t> unit, double time)
{
    const Result result = decodeBuffer(unit, time);
    if (result.status != kOk)
        return result.status;
    m_scene.nextCascade();
    return result.frame->apply(m_scene) ? kOk : kInternalError;
}

std::string SceneStream::print()
{
    SG_PrintVisitor printer;
    m_scene.accept(printer);
    return squeeze(printer.getText());
}

// Lends the front unit if its time has come. One queued for 0.04 is kept as 40: at 0.03 the answer
// is kNoData and it stays queued, at 0.05 it is handed out. Only the front is looked at, so units
// should be queued in order of time.
OS_Status SceneStream::getAccessUnit(ML_DecoderSetupTable* table, double time, uint32_t* isRandomAccessPoint,
                                     int64_t* dts, int64_t* cts, void** handle, const uint8_t** data,
                                     uint32_t* length, uint32_t)
{
    auto& stream = *static_cast<SceneStream*>(table->hostContext);
    if (stream.m_unitOnLoan)
        return kInternalError;
    if (stream.m_waiting.empty())
        return kEndOfStream;
    if (static_cast<double>(stream.m_waiting.front().milliseconds) > time * kTimeScale)
        return kNoData;

    // Moving the unit out of the queue keeps its data in place until it is released, whatever is
    // queued meanwhile.
    stream.m_unitOnLoan = std::make_unique<Unit>(std::move(stream.m_waiting.front()));
    stream.m_waiting.pop_front();
    Unit& unit = *stream.m_unitOnLoan;
    *isRandomAccessPoint = 1;
    *dts = *cts = unit.milliseconds;
    *handle = &unit;
    *data = unit.data.data();
    *length = static_cast<uint32_t>(unit.data.size());
    return kOk;
}

OS_Status SceneStream::releaseAccessUnit(ML_DecoderSetupTable* table, void* handle)
{
    auto& stream = *static_cast<SceneStream*>(table->hostContext);
    if (handle != stream.m_unitOnLoan.get())
        return kInternalError;
    stream.m_unitOnLoan.reset();
    return kOk;
}

// A blank is added only after something that is not a blank, so "  a \n b " becomes "a b " in the
// loop and "a b" after the last step. Tabs count as ordinary characters.
std::string squeeze(std::string_view text)
{
    std::string squeezed;
    for (const char character : text) {
        if (character != ' ' && character != '\n')
            squeezed += character;
        else if (!squeezed.empty() && squeezed.back() != ' ')
            squeezed += ' ';
    }
    if (squeezed.ends_with(' '))
        squeezed.pop_back();
    return squeezed;
}
