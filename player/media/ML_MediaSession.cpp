#include "player/media/ML_MediaSession.h"

#include "general/os/OS_Clock.h"
#include "general/os/OS_Config.h"
#include "general/os/OS_Debug.h"
#include "lumisto/status_messages.h"
#include "player/media/decoding/ML_DecoderSpecificInfo.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <tuple>
#include <utility>

namespace {

constexpr uint32_t kClosePollMilliseconds = 100;
constexpr double kNoHostTime = -3.0;
constexpr double kDefaultMaxJitter = 5.0;
constexpr float kContinuousStreamMargin = 0.01f;
// Seconds before and after the clock at a stop within which a start resumes there, rather than seeks: a host
// plays on from the time that it drew last, which may lie a few frames back.
constexpr double kResumeLag = 0.5;
constexpr double kResumeLead = 0.1;

std::atomic<uint32_t> g_lastSerial = 0;

DL_ChannelSetup makeChannelSetup(const OD_ESDescriptor& esd, double bufferTime)
{
    const OD_DecoderConfigDescriptor& config = esd.decoderConfig;
    return {
        .maxBitrate = config.maxBitrate,
        .avgBitrate = config.avgBitrate,
        .bufferSizeDB = config.bufferSizeDB,
        .bufferTime = static_cast<float>(bufferTime),
        .maxJitter = static_cast<float>(OS_getConfigDouble("network.maxJitter", kDefaultMaxJitter)),
        .margin = ML_isDiscreteStream(esd) ? 0.0f : kContinuousStreamMargin,
        .slConfig = esd.slConfig,
        .streamType = config.streamType,
        .decoderSpecificInfo = config.decoderSpecificInfo,
    };
}

} // namespace

ML_MediaSession::ML_MediaSession(const DL_Session& prototype, std::shared_ptr<const UT_Properties> properties)
    : m_serial(++g_lastSerial), m_properties(std::move(properties))
{
    m_state->open(prototype);
}

ML_MediaSession::~ML_MediaSession()
{
    m_streams.clear(); // None is left unless memory ran out, and none may outlive its channel.
    m_state->close();
    setTime(kNoHostTime, OS_getMilliseconds());
    while (m_state->getId() != StateId::kDead) {
        OS_sleep(kClosePollMilliseconds);
        setTime(kNoHostTime, OS_getMilliseconds());
    }
    m_delivery.reset();
    m_working.reset();
    if (m_hostClock)
        m_hostClock->release(m_hostClock);
}

void ML_MediaSession::play(double start, double end, float speed, bool prerollOnPlay)
{
    if (speed != 1.0f && speed != 0.0f) {
        OS_LOG_WARNING(nullptr, "Unable to play at speed %g, playing at normal speed", speed);
        speed = 1.0f;
    }
    m_requested = {start, end};
    m_requestedSpeed = speed;
    m_prerollOnPlay = prerollOnPlay;
    if (!m_started && prerollOnPlay && !m_streams.empty())
        m_state->preroll(getPosition());
}

void ML_MediaSession::start()
{
    if (m_started || isPlaying() || m_requestedSpeed == 0.0f)
        return;
    m_started = true;
    m_loopLag = 0.0;
    const double position = getPosition();
    const std::optional<double> stoppedAt = std::exchange(m_stoppedAt, std::nullopt);
    m_resumes = stoppedAt && position >= *stoppedAt - kResumeLag && position <= *stoppedAt + kResumeLead;
    m_state->start(position, m_requested.end);
}

void ML_MediaSession::stop()
{
    if (!m_started)
        return;
    m_started = false;
    m_loopLag = 0.0;
    m_stoppedAt = m_clockTime;
    m_state->stop();
    if (m_prerollOnPlay)
        m_state->preroll(getPosition());
}

void ML_MediaSession::restart(double lag)
{
    if (m_requestedSpeed == 0.0f)
        return;
    m_clockTime = 0.0;
    m_started = true;
    m_loopLag = lag;
    m_stoppedAt.reset();
    m_resumes = false; // Each loop plays its media again.
    m_state->start(getPosition(), m_requested.end);
    // A loop that waited for the next step would last a step longer than its media, and seem to stop for a
    // moment.
    finishPreroll();
}

bool ML_MediaSession::canLeadIn() const
{
    return m_working && m_working->isLocal() && !m_hostClock && !m_streams.empty()
           && std::ranges::all_of(m_streams, [](const auto& stream) {
                  return stream->getStreamType() == OD_StreamType::kAudio;
              });
}

void ML_MediaSession::finishPreroll()
{
    if (m_delivery)
        checkPreroll();
}

/// The clock starts at the beginning of the play range, or as far into it as a loop has already run.
void ML_MediaSession::beginClock()
{
    const double lag = std::exchange(m_loopLag, 0.0);
    m_leadIn = std::min(lag, 0.0);
    const auto lagMilliseconds = static_cast<uint64_t>(std::lround(std::max(lag, 0.0) * 1000.0));
    const uint64_t now = OS_getMilliseconds();
    m_clockBase = now - std::min(lagMilliseconds, now);
    m_paceBase = m_pace && *m_pace ? ML_HostPace(**m_pace - lag) : std::nullopt;
    m_clockTime = m_playRange.start + lag;
}

void ML_MediaSession::restartPreroll()
{
    // A network delivery that sets every stream up at once has played them all from the preroll time on,
    // whether attached or not; asking again would have its server pause and play, which a multicast server
    // refuses. Elsewhere only a new play positions the new streams.
    const bool coversAllStreams = carriesAllStreams() && m_working && !m_working->isLocal();
    if (isPrerolling() && !coversAllStreams)
        m_state->restartPreroll();
}

void ML_MediaSession::setTime(double time, uint64_t milliseconds)
{
    advanceClock(time, milliseconds);
    if (!m_delivery)
        return;
    m_delivery->processEvents();
    checkPreroll();
    checkRebuffering();
    checkDelivery();
    checkHostPace();
}

void ML_MediaSession::advanceClock(double time, uint64_t milliseconds)
{
    const bool newMillisecond = std::exchange(m_lastStep, milliseconds) != milliseconds;
    m_hostGivesTime = time >= 0.0 || m_hostClock || (m_pace && *m_pace);
    if (time >= 0.0) {
        m_clockTime = time;
    } else if (m_clockStatus != kOk) {
        return;
    } else if (!m_hostClock && m_pace && *m_pace) {
        m_clockTime = m_playRange.start + **m_pace - paceBase();
    } else if (newMillisecond) {
        // A step's milliseconds are read once for the whole tree, so the clock may have started after them.
        const uint64_t elapsed = milliseconds - std::min(m_clockBase, milliseconds);
        m_clockTime = m_hostClock ? m_hostClock->getTime(m_hostClock)
                                  : m_playRange.start + m_leadIn + static_cast<double>(elapsed) * 0.001;
    }
}

/// Taken when the clock starts, or else at the first step that has a pace, so that the clock goes on from
/// where it stands.
double ML_MediaSession::paceBase()
{
    if (!m_paceBase)
        m_paceBase = **m_pace - (m_clockTime - m_playRange.start);
    return *m_paceBase;
}

void ML_MediaSession::checkPreroll()
{
    if (!isPrerolling())
        return;
    const bool prebuffered = m_delivery->isPrebuffered();
    const bool frozen = isFrozen();
    if (frozen)
        OS_LOG_WARNING(nullptr, "Frozen during prebuffering, may lose data if prerolling in advance");
    if ((prebuffered || frozen) && areStreamsReady()) {
        m_prebufferedTime = m_bufferTime;
        m_state->onPrerollDone(kOk);
    }
}

void ML_MediaSession::checkRebuffering()
{
    if (m_state->getId() == StateId::kPlaying && m_delivery->isFrozen(&m_freezeTime))
        m_state->rebuffer(m_freezeTime);

    // The next freeze can begin before a step has seen this one end, and needs a play request of its own.
    double freezeTime = 0.0;
    if (m_state->getId() == StateId::kRebuffering
        && (!m_delivery->isFrozen(&freezeTime) || freezeTime != m_freezeTime))
        m_state->resume();
}

void ML_MediaSession::checkDelivery()
{
    if (m_clockStatus != kOk || !isPlaying())
        return;
    if (const OS_Status status = m_delivery->getDeliveryStatus(); status != kOk) {
        if (status != kEndOfStream)
            OS_LOG_WARNING(nullptr, "Delivery of %s stopped at %f: %s", getURL().c_str(), m_clockTime,
                           OS_getErrorString(status));
        m_clockStatus = status; // which stops the clock
    }
}

/// A host that gives the time, and steps faster than a server sends, waits for the data of each step, so that
/// each shows what is due then.
void ML_MediaSession::checkHostPace()
{
    m_outrunsDelivery = m_hostGivesTime && m_clockStatus == kOk && m_state->getId() == StateId::kPlaying
                        && !m_delivery->isBufferedUntil(m_clockTime);
}

void ML_MediaSession::setHostClock(ML_HostClock* clock)
{
    m_hostClock = clock;
    if (clock && isPlaying())
        std::ignore = clock->start(clock, m_clockTime);
}

bool ML_MediaSession::isOpen() const
{
    return m_state->getId() >= StateId::kOpen && m_state->getId() <= StateId::kRebuffering;
}

bool ML_MediaSession::isPlaying() const
{
    return m_state->getId() >= StateId::kPlaying && m_state->getId() <= StateId::kRebuffering;
}

std::optional<ML_VideoSize> ML_MediaSession::detectVideoSize()
{
    ML_VideoSize size;
    if (isOpen() && m_delivery->detectVideoSize(size.width, size.height))
        return size;
    return std::nullopt;
}

bool ML_MediaSession::carriesAllStreams()
{
    return needsAllChannels() || OS_getConfigFlag("media.syncAll", false);
}

OS_Status ML_MediaSession::createStream(const OD_ESDescriptor& esd, const ML_DecoderContext& context,
                                        ML_MediaStream*& stream)
{
    OS_ASSERT(isOpen());
    DL_Channel* channel = m_delivery ? m_delivery->getChannel(esd.ES_ID) : nullptr;
    if (!channel)
        return kChannelNotFound;
    if (findStream(*channel))
        return kChannelAlreadyOpen;

    // A network stream follows its sender, unless the host has brought a clock of its own.
    const ML_Clock* clock = m_working->isLocal() || m_hostClock ? this : nullptr;
    auto made = std::make_unique<ML_MediaStream>(esd, *channel, clock);
    OS_TRY(made->init(context));
    stream = m_streams.emplace_back(std::move(made)).get();
    return kOk;
}

void ML_MediaSession::setupStream(ML_MediaStream& stream)
{
    stream.attach();
    m_delivery->setupChannel(stream.getChannel(), makeChannelSetup(stream.getESD(), m_bufferTime));
    m_delivery->processEvents();
}

void ML_MediaSession::removeStream(ML_MediaStream& stream)
{
    DL_Channel& channel = stream.getChannel();
    const bool wasAttached = stream.isAttached();
    if (std::erase_if(m_streams, [&](const auto& own) { return own.get() == &stream; }) == 0)
        OS_LOG_WARNING(nullptr, "Failed to remove stream %d", stream.getESD().ES_ID);
    else if (wasAttached)
        closeChannel(channel);
}

void ML_MediaSession::startStreams(bool prerolling)
{
    if (m_hostClock && !prerolling)
        std::ignore = m_hostClock->start(m_hostClock, m_playRange.start);
    for (const auto& stream : m_streams) {
        if (stream->isAttached() && !stream->isPlaying())
            stream->play(m_playRange.start, m_playRange.end, prerolling, m_resumes);
    }
}

void ML_MediaSession::stopStreams()
{
    if (m_hostClock)
        std::ignore = m_hostClock->stop(m_hostClock);
    for (const auto& stream : m_streams) {
        if (stream->isPlaying())
            stream->stop(m_lastStep);
    }
}

bool ML_MediaSession::areStreamsReady() const
{
    return std::ranges::all_of(m_streams, &ML_MediaStream::isReady);
}

ML_MediaStream* ML_MediaSession::findStream(const DL_Channel& channel) const
{
    const auto found = std::ranges::find(
        m_streams, channel.getESID(), [](const auto& stream) -> uint32_t { return stream->getESD().ES_ID; });
    return found == m_streams.end() ? nullptr : found->get();
}

void ML_MediaSession::closeChannel(DL_Channel& channel)
{
    m_delivery->closeChannel(channel);
    m_delivery->processEvents();
}

// The answers arrive inside the delivery's pump, which goes on to run the requests that they queue.

void ML_MediaSession::onInitDone(OS_Status result, std::span<const uint8_t> iod)
{
    m_state->onInitDone(result, iod);
    if (m_openStatus != kOk || !carriesAllStreams())
        return;
    for (size_t index = 0; DL_Channel* channel = m_delivery->getChannelAt(index); ++index)
        m_delivery->openChannel(*channel);
}

void ML_MediaSession::onChannelOpened(OS_Status result, DL_Channel& channel)
{
    if (result != kOk)
        OS_LOG_WARNING(nullptr, "Failed to setup channel %u", channel.getESID());
}

void ML_MediaSession::onChannelSetup(OS_Status result, DL_Channel& channel)
{
    ML_MediaStream* stream = findStream(channel);
    if (!stream) {
        OS_LOG_WARNING(nullptr, "Received channel attach confirmation for unknown stream");
        if (result == kOk && isOpen())
            closeChannel(channel);
        return;
    }

    stream->attachDone(result);
    if (result != kOk)
        return;
    if (isPlaying()) {
        if (stream->isAttached() && !stream->isPlaying())
            stream->play(m_playRange.start, m_playRange.end, false);
    } else if (m_prerollOnPlay) {
        restartPreroll();
        if (m_started)
            m_state->start(getPosition(), m_requested.end);
        else
            m_state->preroll(getPosition());
    }
}
