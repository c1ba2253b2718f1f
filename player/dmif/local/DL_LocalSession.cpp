/*
 * Requests come in as method calls, and their outcome goes to the listener that init() stored, so
 * init() has to come first. A derived class fills m_channels and m_iod in its open(). play() keeps
 * its wall-clock time and range in members, so that a channel set up later can join on the same
 * clock. close() returns the session to its empty state.
 */
#include "player/dmif/local/DL_LocalSession.h"

#include "general/os/OS_Clock.h"
#include "general/os/OS_Debug.h"
#include "general/os/OS_Status.h"

#include <algorithm>
#include <optional>

DL_LocalSession::~DL_LocalSession()
{
    // A session that was opened must be closed by deinit() before it is destroyed.
    OS_ASSERT(!m_initialized);
}

void DL_LocalSession::init(DL_SessionListener& listener, const UT_Properties*)
{
    m_listener = &listener;
    if (m_initialized)
        return listener.onInitDone(kSessionAlreadyInitialized, {});

    const OS_Status status = OS_guarded([this] { return open(); });
    m_initialized = status == kOk;
    // open() may fail after it has added channels, so what it left behind is cleared before the
    // listener hears of the failure.
    if (!m_initialized)
        close();
    listener.onInitDone(status, m_iod);
}

void DL_LocalSession::close()
{
    // This destroys the channels, so pointers obtained from getChannel() or getChannelAt() end
    // here.
    m_channels.clear();
    m_iod.clear();
    m_initialized = m_playing = false;
}

void DL_LocalSession::deinit()
{
    if (!m_initialized)
        return answer(&DL_SessionListener::onDeinitDone, kSessionNotInitialized);
    close();
    answer(&DL_SessionListener::onDeinitDone, kOk);
}

void DL_LocalSession::openChannel(DL_Channel& channel)
{
    answer(&DL_SessionListener::onChannelOpened, kOk, channel);
}

void DL_LocalSession::setupChannel(DL_Channel& channel, const DL_ChannelSetup& setup)
{
    DL_LocalChannel* own = findChannel(channel);
    if (!own)
        return answer(&DL_SessionListener::onChannelSetup, kUnknownESID, channel);

    own->attach(setup);
    double playedStart = 0.0;
    // A channel set up while the session plays starts at once with the stored time and range; one
    // that is already playing is not sought again.
    const OS_Status status = m_playing && !own->isPlaying() ? playChannel(*own, playedStart) : kOk;
    answer(&DL_SessionListener::onChannelSetup, status, channel);
}

void DL_LocalSession::closeChannel(DL_Channel& channel)
{
    DL_LocalChannel* own = findChannel(channel);
    if (!own)
        return answer(&DL_SessionListener::onChannelClosed, kUnknownESID, channel);

    // stop() asserts that the channel is playing, hence the test. The session itself goes on
    // playing.
    if (own->isPlaying())
        own->stop();
    own->detach();
    answer(&DL_SessionListener::onChannelClosed, kOk, channel);
}

void DL_LocalSession::play(double start, double end, bool)
{
    if (m_playing)
        return answer(&DL_SessionListener::onPlayDone, kSessionAlreadyPlaying, 0.0, 0.0);

    m_playTime = static_cast<int64_t>(OS_getMilliseconds());
    m_requestedStart = start;
    m_requestedEnd = end;

    std::optional<double> earliest;
    for (const auto& channel : m_channels) {
        if (!channel->isAttached())
            continue;
        double playedStart = 0.0;
        if (const OS_Status status = playChannel(*channel, playedStart); status != kOk) {
            // One failure also stops the channels already started. m_playing is still false, so
            // play() can be requested again.
            stopChannels();
            return answer(&DL_SessionListener::onPlayDone, status, 0.0, 0.0);
        }
        // The reported start is the earliest: channels that land on 3.2 and 2.8 give 2.8.
        earliest = std::min(earliest.value_or(playedStart), playedStart);
    }

    // The session counts as playing even with no channel attached; it then reports a start of 0.0,
    // and setupChannel() starts the channels as they come.
    m_playing = true;
    answer(&DL_SessionListener::onPlayDone, kOk, earliest.value_or(0.0), limitEnd(earliest ? end : -1.0));
}

void DL_LocalSession::pause()
{
    if (!m_playing)
        return answer(&DL_SessionListener::onPauseDone, kSessionNotPlaying);
    stopChannels();
    m_playing = false;
    answer(&DL_SessionListener::onPauseDone, kOk);
}

OS_Status DL_LocalSession::playChannel(DL_LocalChannel& channel, double& playedStart) const
{
    return channel.play(m_playTime, m_requestedStart, m_requestedEnd, playedStart);
}

void DL_LocalSession::stopChannels()
{
    for (const auto& channel : m_channels) {
        if (channel->isPlaying())
            channel->stop();
    }
}

DL_Channel* DL_LocalSession::getChannel(uint32_t esId)
{
    const auto found = std::ranges::find(m_channels, esId, &DL_LocalChannel::getESID);
    return found != m_channels.end() ? found->get() : nullptr;
}

DL_Channel* DL_LocalSession::getChannelAt(size_t index)
{
    return index < m_channels.size() ? m_channels[index].get() : nullptr;
}

DL_LocalChannel* DL_LocalSession::findChannel(const DL_Channel& channel) const
{
    // Channels are matched by address, not by ES_ID. A foreign one trips the assertion and gives
    // null, which closeChannel() and setupChannel() answer with kUnknownESID.
    const auto found =
        std::ranges::find_if(m_channels, [&](const auto& own) { return own.get() == &channel; });
    return OS_ASSERT_TEXT(found != m_channels.end(), "channel == m_channel") ? found->get() : nullptr;
}
