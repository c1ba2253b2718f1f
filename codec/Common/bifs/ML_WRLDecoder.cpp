#include "codec/Common/bifs/BI_Decoders.h"

#include "codec/Common/bifs/ML_SceneDecoder.h"
#include "general/os/OS_Debug.h"
#include "general/scenegraph/SG_Reservation.h"
#include "general/scenegraph/text/SG_Parser.h"
#include "general/util/UT_URL.h"

#include <utility>
#include <vector>

namespace {

constexpr double kSecondsPerMillisecond = 0.001;

/// A host may look for this line, which comes once for a scene stream whose first text holds nothing.
constexpr const char* kNothingRead = "no node or command could be read from the text of the scene";

/// Makes a block of text the parser's input for its own lifetime. The files that the text opens, as
/// includes or as the "url" of a scene, go with it. The text counts as part of the scenes while it is read,
/// so that many scenes read at once stay within their bound.
class ParserInput {
public:
    ParserInput(SG_Parser& parser, std::span<const uint8_t> text, std::string name)
        : m_parser(parser), m_sourcesBelow(parser.getInputSourceCount())
    {
        m_charge.set(text.size());
        parser.pushDataInputSource(text, std::move(name));
    }
    ParserInput(const ParserInput&) = delete;
    ParserInput& operator=(const ParserInput&) = delete;

    ~ParserInput()
    {
        while (m_parser.getInputSourceCount() > m_sourcesBelow)
            m_parser.popInputSource();
    }

private:
    SG_Parser& m_parser;
    size_t m_sourcesBelow;
    SG_MemoryCharge m_charge;
};

/// Reads commands in the text scene format. One access unit may hold commands for many times, so the
/// decoder keeps the unit's text, and the first command that was not due, from one call to the next. The
/// text is a copy, so that the channel can go on while it is read; and so it lasts through a stop after
/// which the player resumes, when the decoder goes on where it stood.
class ML_WRLDecoder final : public ML_SceneDecoder {
public:
    OS_Status open(const ML_DecoderOpenParams& params) override;
    OS_Status stop() override;
    OS_Status decode(double time, uint32_t flag, UT_DecodedUnit& decoded) override;
    OS_Status decodeBuffer(double time, std::span<const uint8_t> data, UT_DecodedUnit& decoded);

private:
    /// Makes sure that a command is pending; kNoData once for the end of each unit.
    OS_Status readAhead(double time, uint32_t flag);
    void releaseUnit();
    [[nodiscard]] double getDueTime(const SG_UpdateNode& command) const;
    /// What the parser's messages call the text: a local file by its path, anything else by its URL.
    [[nodiscard]] std::string getTextName() const;

    SG_Parser m_parser;
    std::vector<uint8_t> m_text;
    int64_t m_unitCts = 0;
    std::optional<ParserInput> m_input;
    SG_Ref<SG_UpdateNode> m_pending;
    double m_lastCommandTime = 0.0;
    bool m_hasCommands = false; ///< whether the stream has given one
    bool m_saidEmpty = false;
};

OS_Status ML_WRLDecoder::open(const ML_DecoderOpenParams& params)
{
    SG_Parser parser;
    parser.pushDataInputSource(specificInfo(params));
    m_config = BI_Config::of(parser.parseNode().get());
    // A stream that animates a scene, rather than bringing its own, names the nodes of that scene.
    m_parser.setOuterScene(static_cast<SG_Scene*>(params.scene));
    return kOk;
}

OS_Status ML_WRLDecoder::stop()
{
    releaseUnit();
    m_pending.reset();
    m_lastCommandTime = 0.0;
    return kOk;
}

OS_Status ML_WRLDecoder::decode(double time, uint32_t flag, UT_DecodedUnit& decoded)
{
    std::unique_ptr<SG_UpdateFrame> frame;
    double commandTime = 0.0;
    OS_Status status = kOk;
    while ((status = readAhead(time, flag)) == kOk) {
        commandTime = getDueTime(*m_pending);
        if (commandTime > time) {
            status = kNoData;
            break;
        }
        if (!frame)
            frame = std::make_unique<SG_UpdateFrame>(0.0);
        frame->addUpdate(std::exchange(m_pending, {}));
        m_lastCommandTime = commandTime;
    }
    return frame ? handOver(std::move(frame), commandTime, decoded) : status;
}

OS_Status ML_WRLDecoder::decodeBuffer(double time, std::span<const uint8_t> data, UT_DecodedUnit& decoded)
{
    const ParserInput input(m_parser, data, getTextName());
    std::unique_ptr<SG_UpdateFrame> frames = m_parser.parseUpdateFrames();
    if (m_parser.wasInterrupted())
        return kEndOfStream;
    if (m_parser.hasRunOutOfNodes())
        return kOutOfMemory;
    return frames ? handOver(std::move(frames), time, decoded) : kDecoderError;
}

OS_Status ML_WRLDecoder::readAhead(double time, uint32_t flag)
{
    if (m_pending)
        return kOk;
    if (!m_input) {
        UT_AccessUnit unit;
        OS_TRY(fetch(time, flag, unit));
        m_text.assign(unit.data.begin(), unit.data.end());
        m_unitCts = unit.cts;
        unit.release();
        m_input.emplace(m_parser, m_text, getTextName());
    }
    m_pending = m_parser.parseUpdate();
    if (m_parser.hasRunOutOfNodes() || m_parser.wasInterrupted()) {
        // Half a scene is no scene: what was read goes, and the memory with it.
        m_pending = {};
        releaseUnit();
        return m_parser.wasInterrupted() ? kEndOfStream : kOutOfMemory;
    }
    if (m_pending && m_pending->getAction() == SG_UpdateNode::Action::kReplaceScene)
        m_parser.setOuterScene(nullptr); // From here on the stream's own scene is the one it changes.
    if (m_pending) {
        m_hasCommands = true;
        return kOk;
    }
    // A text of which nothing could be read is no scene; the parser has said why, and this says what it
    // means, once.
    if (!m_hasCommands && !std::exchange(m_saidEmpty, true))
        OS_LOG_ERROR("TextParser", "%s", kNothingRead);
    releaseUnit();
    return kNoData;
}

std::string ML_WRLDecoder::getTextName() const
{
    if (m_streamURL.empty())
        return {};
    return UT_resolveURLToLocalPath(m_streamURL).value_or(UT_removeUserInfo(m_streamURL));
}

void ML_WRLDecoder::releaseUnit()
{
    m_input.reset();
    m_text = {};
}

// "absoluteTime" counts from the access unit, so that a unit can be placed anywhere in a stream.
double ML_WRLDecoder::getDueTime(const SG_UpdateNode& command) const
{
    const double milliseconds = command.time().getValue();
    const double offset =
        milliseconds != 0.0 ? milliseconds * kSecondsPerMillisecond : command.timeStamp().getValue();
    return offset + (command.absoluteTime().getValue() ? toSeconds(m_unitCts) : m_lastCommandTime);
}

} // namespace

OS_Status ML_WRLDecoder_Setup(ML_DecoderSetupTable* table)
{
    return UT_Decoder::setUp<ML_WRLDecoder>(table);
}
