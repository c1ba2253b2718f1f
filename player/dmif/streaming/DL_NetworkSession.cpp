#include "player/dmif/streaming/DL_NetworkSession.h"

#include "general/os/OS_Config.h"
#include "general/os/OS_Debug.h"
#include "general/os/OS_File.h"
#include "general/os/OS_Text.h"
#include "general/util/UT_Numbers.h"
#include "general/util/UT_URL.h"
#include "lumisto/status_messages.h"
#include "player/dmif/rtsp/DL_RTSPSession.h"
#include "player/dmif/streaming/DL_NetworkChannel.h"
#include "player/dmif/streaming/DL_NetworkDataBufferChannel.h"
#include "player/dmif/streaming/DL_SDPSession.h"
#include "player/media/od/OD_ODDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kDefaultBufferTime = 5.0;
/// As long as an RTSP answer is waited for.
constexpr double kDefaultSilenceTimeout = 10.0;
/// What a failure waits beyond the buffer time for the streams to be played out.
constexpr double kPlayOutMargin = 1.0;
/// How far short of the end of the range a stream may stop and still have ended, in its frames and at least
/// in seconds: the last unit begins a frame before the end, and a server may leave out the very last one.
constexpr double kFramesShortOfEnd = 2.0;
constexpr double kSecondsShortOfEnd = 0.1;
constexpr uint32_t kSupportedISMAVersion = 0x10000;
/// Of the socket statuses, Winsock's numbers less 10000 above kSocketErrorBase.
constexpr uint32_t kLastWSAError = 1999;

OS_Status checkCompliance(const std::optional<DL_SDPIsmaCompliance>& isma)
{
    if (!isma || isma->lowestVersion <= kSupportedISMAVersion)
        return kOk;
    OS_LOG_ERROR(nullptr, "Unsupported ISMA version: %d.%d", isma->lowestVersion >> 16,
                 isma->lowestVersion & 0xFFFF);
    if (!OS_getConfigFlag("isma.ignoreCompliance", false))
        return kISMAVersionNotSupported;
    OS_LOG_WARNING(nullptr, "Playing unsupported ISMA version due to isma.ignoreCompliance");
    return kOk;
}

void dumpStatistics(DL_Channel& channel)
{
    const char* path = OS_getConfig("packetdump.output");
    const OS_File file = path ? OS_fopen(path, "a") : nullptr;
    if (!file)
        return;
    const auto kilobytes = [](int64_t bytes) { return static_cast<int32_t>(bytes) / 1024; };
    const DL_ChannelStatistics counts = channel.getStatistics();
    OS_print(file.get(), "es=%d tx=%d (%dkB) rtp=%d/%d (%dkB) sl=%d/%d (%dkB) au=%d/%d (%dkB)\n",
             channel.getESID(), counts.transportPackets, kilobytes(counts.transportBytes),
             counts.rtpPacketsReceived, counts.rtpPacketsExpected, kilobytes(counts.rtpBytes),
             counts.slPacketsReceived, counts.slPacketsExpected, kilobytes(counts.slBytes),
             counts.accessUnitsReceived, counts.accessUnitsExpected, kilobytes(counts.accessUnitBytes));
}

} // namespace

DL_NetworkSession::DL_NetworkSession(DL_Source source, std::unique_ptr<DL_SystemClock> clock)
    : m_source(std::move(source)), m_clock(std::move(clock)), m_dispatcher(*m_clock)
{}

DL_NetworkSession::~DL_NetworkSession()
{
    m_dispatcher.stop();
}

void DL_NetworkSession::init(DL_SessionListener& listener, const UT_Properties* properties)
{
    const std::scoped_lock lock(m_dispatcher);
    if (m_netSession)
        return listener.onInitDone(kSessionAlreadyInitialized, {});
    m_listener = &listener;
    if (const OS_Status status = OS_guarded([&] { return makeNetSession(properties); }); status != kOk)
        return listener.onInitDone(status, {});
    m_netSession->Open(m_source.url);
}

OS_Status DL_NetworkSession::makeNetSession(const UT_Properties* properties)
{
    if (properties)
        m_properties = *properties;
    const double bufferTime = m_properties.getDouble("network.bufferSize", 0.0);
    m_bufferTime = bufferTime > 0.0 ? bufferTime : kDefaultBufferTime;
    m_freezer.emplace(m_clock->getRate(), m_bufferTime);
    const double silence = m_properties.getDouble("network.silenceTimeout", kDefaultSilenceTimeout);
    m_silenceTicks = UT_saturate<uint32_t>(std::max(silence, 0.0) * m_clock->getRate());
    OS_TRY(m_dispatcher.start());

    DL_NetSessionListener& listener = *this;
    if (m_source.url.starts_with("rtsp"))
        m_netSession =
            std::make_unique<DL_RTSPSession>(m_dispatcher, *m_clock, listener, m_properties, m_bufferTime);
    else
        m_netSession = std::make_unique<DL_SDPSession>(m_dispatcher, *m_clock, listener, m_source.data);
    return kOk;
}

void DL_NetworkSession::OnOpenDone(OS_Status status, const DL_SDPSessionDescription* description,
                                   std::span<const uint8_t> initialObjectDescriptor)
{
    m_initError = status;
    if (m_initError != kOk)
        return OnTeardownDone(kOk);

    m_initError = OS_guarded([&] { return makeChannels(*description, initialObjectDescriptor); });
    if (m_initError != kOk)
        return m_netSession->Teardown();

    m_opened = true;
    m_listener->onInitDone(kOk, initialObjectDescriptor);
}

OS_Status DL_NetworkSession::makeChannels(const DL_SDPSessionDescription& description,
                                          std::span<const uint8_t> iod)
{
    OS_TRY(checkCompliance(description.getIsmaCompliance()));
    m_isISMA = description.getIsmaCompliance().has_value();
    m_duration = description.getRangeEnd();

    OS_TRY(makeDataBufferChannels(iod));
    const DL_NetworkChannel::Context context{*m_clock, m_dispatcher, *m_netSession, *m_freezer, m_properties};
    for (const DL_SDPMediaDescription& media : description.getMedia())
        m_streams.push_back({std::make_unique<DL_NetworkChannel>(context, media)});
    return kOk;
}

OS_Status DL_NetworkSession::makeDataBufferChannels(std::span<const uint8_t> iod)
{
    // What is wrong with the descriptor is for the media layer to report, which gets the same bytes.
    OD_ObjectDescriptor od;
    if (OD_ODDecoder::parseObjectDescriptor(iod, od) != kOk)
        return kOk;

    for (const OD_ESDescriptor& esd : od.getESDs()) {
        if (!esd.URL || !OS_startsWithIgnoreCase(*esd.URL, "data:"))
            continue;
        UT_GrowableOutputBuffer unit;
        if (!UT_parseDataURL(*esd.URL, nullptr, unit))
            break;
        OS_TRY(unit.getError());

        auto channel = std::make_unique<DL_NetworkDataBufferChannel>(*m_clock, unit.bytes(), esd.ES_ID,
                                                                     m_duration, &*m_freezer, &m_dispatcher);
        OS_TRY(channel->Setup());
        DL_PlayListener& playListener = *channel;
        m_streams.push_back({std::move(channel), true});
        m_netSession->AddPlayListener(playListener);
    }
    return kOk;
}

OS_Status DL_NetworkSession::findStream(const DL_Channel& channel, Stream*& stream)
{
    if (!m_opened)
        return kSessionNotInitialized;
    const auto found =
        std::ranges::find_if(m_streams, [&](const Stream& s) { return s.channel.get() == &channel; });
    if (found == m_streams.end())
        return kUnknownESID;
    stream = &*found;
    return kOk;
}

void DL_NetworkSession::openChannel(DL_Channel& channel)
{
    const std::scoped_lock lock(m_dispatcher);
    Stream* stream = nullptr;
    OS_Status status = findStream(channel, stream);
    if (status == kOk && !stream->channel->IsSetup())
        status = noteSetupFailure(stream->channel->Setup());
    if (status == kOk && !stream->isConnected)
        status = m_setupFailure;

    if (status != kOk || stream->isConnected)
        m_listener->onChannelOpened(status, channel);
    else
        m_netSession->Setup(*stream->channel->GetTransport());
}

void DL_NetworkSession::setupChannel(DL_Channel& channel, const DL_ChannelSetup& setup)
{
    const std::scoped_lock lock(m_dispatcher);
    Stream* stream = nullptr;
    OS_Status status = findStream(channel, stream);
    if (status == kOk)
        status =
            channel.isAttached() ? kChannelAlreadyAttached : noteSetupFailure(stream->channel->Attach(setup));
    if (status == kOk && !stream->isConnected && m_setupFailure != kOk) {
        stream->channel->Detach();
        status = m_setupFailure;
    }

    if (status != kOk || stream->isConnected)
        m_listener->onChannelSetup(status, channel);
    else
        m_netSession->Setup(*stream->channel->GetTransport());
}

/// A server may refuse one stream and serve the others, and be asked again, and a stream of an unknown
/// format is only left out. But no answer, one that cannot be used, or a socket that cannot be had leaves
/// the presentation without a stream that it has, for good.
OS_Status DL_NetworkSession::noteSetupFailure(OS_Status status)
{
    const bool isSocketFailure = status >= kSocketInternalError && status <= kSocketErrorBase + kLastWSAError;
    const bool isLasting = status == kTimedOut || status == kRTSPBadTransport
                           || status == kRTSPBrokenConnection || isSocketFailure;
    if (isLasting && m_setupFailure == kOk)
        m_setupFailure = status;
    return status;
}

void DL_NetworkSession::OnSetupDone(OS_Status status, DL_RTPTransport& transport)
{
    const auto stream = std::ranges::find_if(
        m_streams, [&](const Stream& s) { return s.channel->GetTransport() == &transport; });
    if (!OS_ASSERT_TEXT(stream != m_streams.end(), "channel != NULL"))
        return;
    stream->isConnected = status == kOk;
    if (noteSetupFailure(status) != kOk)
        OS_LOG_WARNING(nullptr, "Cannot set up the stream of ES %d: %s", stream->channel->getESID(),
                       OS_getErrorString(status));

    DL_NetChannel& channel = *stream->channel;
    if (!channel.isAttached())
        return m_listener->onChannelOpened(status, channel);
    if (status != kOk)
        channel.Detach();
    m_listener->onChannelSetup(status, channel);
}

void DL_NetworkSession::closeChannel(DL_Channel& channel)
{
    const std::scoped_lock lock(m_dispatcher);
    Stream* stream = nullptr;
    OS_Status status = findStream(channel, stream);
    if (status == kOk && !channel.isAttached())
        status = kChannelNotAttached;
    if (status == kOk) {
        dumpStatistics(channel);
        stream->channel->Detach();
    }
    m_listener->onChannelClosed(status, channel);
}

void DL_NetworkSession::play(double start, double end, bool reposition)
{
    const std::scoped_lock lock(m_dispatcher);
    if (!m_opened || m_playing)
        return m_listener->onPlayDone(m_opened ? kSessionAlreadyPlaying : kSessionNotInitialized, 0.0, 0.0);
    m_playStart = start;
    m_playEnd = end;
    m_netSession->Play(start, end, reposition);
}

void DL_NetworkSession::OnPlayDone(OS_Status status, double start, double end)
{
    m_playing = status == kOk;
    m_playAnswerTime = m_clock->now();
    m_endStatus.reset();
    for (Stream& stream : m_streams) {
        stream.watch.heardAt = m_playAnswerTime;
        stream.watch.wasHeard = false;
        stream.watch.isSilenceReported = false;
    }
    if (m_netSession->UsesWallClockPrebuffer())
        m_freezer->disable();
    m_listener->onPlayDone(status, start, end);
}

void DL_NetworkSession::pause()
{
    const std::scoped_lock lock(m_dispatcher);
    if (!m_playing)
        return m_listener->onPauseDone(kSessionNotPlaying);
    m_netSession->Pause();
}

void DL_NetworkSession::OnPauseDone(OS_Status status)
{
    m_playing = false;
    m_listener->onPauseDone(status);
}

void DL_NetworkSession::deinit()
{
    const std::scoped_lock lock(m_dispatcher);
    if (!m_opened)
        return m_listener->onDeinitDone(kSessionNotInitialized);
    m_netSession->Teardown();
}

void DL_NetworkSession::OnTeardownDone(OS_Status status)
{
    for (const Stream& stream : m_streams)
        stream.channel->Shutdown();
    m_opened = m_playing = false;

    if (m_initError != kOk)
        m_listener->onInitDone(m_initError, {});
    else
        m_listener->onDeinitDone(status);
}

void DL_NetworkSession::OnConnectionLost(OS_Status status)
{
    if (m_opened && m_lostStatus == kOk)
        m_lostStatus = status;
}

void DL_NetworkSession::onReposition()
{
    // While opening too: a presentation closed before it has opened gives up its server's answer.
    const std::scoped_lock lock(m_dispatcher);
    if (m_netSession)
        m_netSession->Reposition();
}

DL_Channel* DL_NetworkSession::getChannel(uint32_t esId)
{
    const std::scoped_lock lock(m_dispatcher);
    const auto found =
        std::ranges::find(m_streams, esId, [](const Stream& s) { return s.channel->getESID(); });
    return m_opened && found != m_streams.end() ? found->channel.get() : nullptr;
}

DL_Channel* DL_NetworkSession::getChannelAt(size_t index)
{
    const std::scoped_lock lock(m_dispatcher);
    return m_opened && index < m_streams.size() ? m_streams[index].channel.get() : nullptr;
}

double DL_NetworkSession::getDuration() const
{
    const std::scoped_lock lock(m_dispatcher);
    return m_opened ? m_duration : -1.0;
}

bool DL_NetworkSession::hasReached(double seconds, bool everyStream)
{
    const std::scoped_lock lock(m_dispatcher);
    if (!m_opened)
        return false;
    if (m_netSession->UsesWallClockPrebuffer()) {
        const double wait = m_bufferTime + seconds - m_playStart;
        return m_clock->now() >= m_playAnswerTime + std::trunc(m_clock->getRate() * wait);
    }

    // A channel's media time already lags its data by the buffer time. The streams' clocks follow their own
    // senders, so one may be well behind another.
    const auto now = static_cast<int64_t>(OS_getMilliseconds());
    int attached = 0;
    int reached = 0;
    for (const Stream& stream : m_streams) {
        DL_Channel& channel = *stream.channel;
        if (!channel.isAttached())
            continue;
        ++attached;
        if (channel.getTimeScale() * seconds <= static_cast<double>(channel.getMediaTimeAt(now)))
            ++reached;
    }
    return reached > 0 && (!everyStream || reached == attached);
}

bool DL_NetworkSession::isFrozen(double* freezeTime)
{
    const std::scoped_lock lock(m_dispatcher);
    return m_opened && m_freezer->isFrozen(m_clock->now(), freezeTime);
}

OS_Status DL_NetworkSession::getDeliveryStatus()
{
    const std::scoped_lock lock(m_dispatcher);
    if (!m_opened || !m_playing)
        return kOk;
    if (m_setupFailure != kOk)
        return m_setupFailure;
    const uint32_t now = m_clock->now();
    const Outlook outlook = watchStreams(now);
    if (!m_endStatus) {
        m_endStatus = judge(outlook);
        if (*m_endStatus == kOk) {
            m_endStatus.reset();
            return kOk;
        }
        m_endSeenAt = now;
    }

    return outlook.allEmpty || now - m_endSeenAt >= getPlayOutTicks() ? *m_endStatus : kOk;
}

/// How the delivery stands now, whatever is still buffered.
OS_Status DL_NetworkSession::judge(const Outlook& outlook) const
{
    // A connection that ends once everything has come is no loss.
    const bool isDone = outlook.isWatched && (outlook.allSaidBye || outlook.allReachedEnd);
    if (m_lostStatus != kOk && !isDone)
        return m_lostStatus;
    if (outlook.anyStalled)
        return kTimedOut;
    return outlook.isWatched && outlook.allEnded && isLive() ? kEndOfStream : kOk;
}

uint32_t DL_NetworkSession::getPlayOutTicks() const
{
    return UT_saturate<uint32_t>((m_bufferTime + kPlayOutMargin) * m_clock->getRate());
}

/// The end of the range that plays, or of the stream's own if that is shorter; 0 for none.
double DL_NetworkSession::getEndOf(const DL_NetChannel& channel) const
{
    double end = m_playEnd >= 0.0 ? m_playEnd : m_duration;
    if (const double own = channel.getDuration(); own > 0.0)
        end = std::min(end, own);
    return isLive() ? 0.0 : std::max(end, 0.0);
}

/// Whether a stream's packets have come up to the end of its range.
bool DL_NetworkSession::hasReachedEnd(const DL_NetChannel& channel, const DL_StreamProgress& progress) const
{
    const double end = getEndOf(channel);
    const double timeScale = channel.getTimeScale();
    if (end <= 0.0 || progress.reach.latest < 0 || timeScale <= 0.0)
        return false;
    const double latest = static_cast<double>(progress.reach.latest) / timeScale;
    const double frame = static_cast<double>(progress.reach.step) / timeScale;
    return latest + std::max(kFramesShortOfEnd * frame, kSecondsShortOfEnd) >= end;
}

/// How long a stream may be silent before it has stalled. Once its clock has come to the end of its range,
/// where the host stops, there is nothing left to wait for: what has not come by then is missing, however
/// short the silence. Before, a server that stopped in the last second of the range had not been silent for
/// long enough by then, and its presentation ended as though it had come whole.
uint32_t DL_NetworkSession::getPatience(DL_NetChannel& channel) const
{
    const double end = getEndOf(channel) - kSecondsShortOfEnd;
    const bool isAtEnd =
        end > 0.0 && static_cast<double>(channel.getMediaTimeAt(0)) >= end * channel.getTimeScale();
    return isAtEnd ? 0 : m_silenceTicks;
}

DL_NetworkSession::Outlook DL_NetworkSession::watchStreams(uint32_t now)
{
    Outlook outlook;
    for (Stream& stream : m_streams) {
        const DL_NetChannel& channel = *stream.channel;
        if (!channel.isAttached() || !channel.GetTransport())
            continue;
        const DL_StreamProgress progress = channel.GetProgress();
        Watch& watch = stream.watch;
        if (progress.datagrams != watch.progress.datagrams) {
            watch.heardAt = now;
            watch.wasHeard = true;
        }
        if (progress.senderByes != watch.progress.senderByes)
            watch.datagramsAtBye = progress.datagrams;
        watch.progress = progress;

        const bool saidBye = watch.datagramsAtBye == progress.datagrams;
        // Silence once the end of the range has come is the end, which not every server marks.
        const bool reachedEnd = hasReachedEnd(channel, progress);
        const bool isSilent = !saidBye && !reachedEnd && m_silenceTicks != 0
                              && now - watch.heardAt >= getPatience(*stream.channel);
        if (isSilent && !std::exchange(watch.isSilenceReported, true)) {
            OS_LOG_WARNING(nullptr, "Nothing received on ES %d for %.1f s", channel.getESID(),
                           static_cast<double>(now - watch.heardAt) / m_clock->getRate());
        }
        outlook.isWatched = true;
        outlook.allSaidBye &= saidBye;
        outlook.allReachedEnd &= reachedEnd;
        // A live sender that falls silent has ended; one that never sent anything has not begun, and waiting
        // on for it would never end.
        outlook.allEnded &= saidBye || isSilent;
        outlook.anyStalled |= isSilent && (!isLive() || !watch.wasHeard);
        outlook.allEmpty &= progress.isEmpty;
    }
    return outlook;
}

std::unique_ptr<DL_Session> DL_NetworkSession::clone() const
{
    return std::make_unique<DL_NetworkSession>(m_source);
}

bool DL_NetworkSession::needsAllChannels()
{
    const std::scoped_lock lock(m_dispatcher);
    return m_opened && m_isISMA;
}

OS_Status DL_NetworkSession::getProperty(Property property, std::span<std::byte> buffer, size_t* written)
{
    const auto give = [&](const auto& value) {
        if (buffer.size() != sizeof value)
            return kBadSessionPropertySize;
        std::memcpy(buffer.data(), &value, sizeof value);
        if (written)
            *written = sizeof value;
        return kOk;
    };

    std::array<uint32_t, 2> size{};
    switch (property) {
    case Property::kDuration: return give(getDuration());
    case Property::kURL: return give(getURL().c_str());
    case Property::kBufferTime: return give(getBufferTime());
    case Property::kIsLocal: return give(uint16_t{isLocal()});
    case Property::kVideoSize:
        if (buffer.size() != sizeof size || detectVideoSize(size[0], size[1]))
            return give(size);
        break;
    }
    return kUnknownSessionProperty;
}
