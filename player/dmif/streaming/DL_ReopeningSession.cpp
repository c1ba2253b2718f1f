/*
 * Passes requests to the inner session and its answers back, until opening or setting up a channel
 * is answered with 405. Then a clone is built up in a chain where one answer triggers the next
 * step: init, the channels in turn, the refused request, the play if one was running, the
 * exchange, and the old session's deinit. Both sessions report to this object, so m_state decides
 * what an arriving answer means. m_replacement is the clone before the exchange and the old
 * session after it.
 */
#include "player/dmif/streaming/DL_ReopeningSession.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Status.h"

#include <algorithm>

namespace {

constexpr auto kMethodNotAllowed = static_cast<OS_Status>(kRTSPResponseBase + 405);

/// Every channel that the session is asked about is one that it handed out.
DL_ReopeningChannel& asWrapper(DL_Channel& channel)
{
    return static_cast<DL_ReopeningChannel&>(channel);
}

/// For a request, during which the session is held anyway. An I/O thread must never hold the last reference.
DL_Channel& targetOf(DL_Channel& channel)
{
    return *asWrapper(channel).target();
}

} // namespace

// m_url is declared before m_current, so the URL is copied before the pointer is moved from.
DL_ReopeningSession::DL_ReopeningSession(std::unique_ptr<DL_Session> session)
    : m_url(session->getURL()), m_current(std::move(session))
{}

DL_ReopeningSession::~DL_ReopeningSession()
{
    OS_threadJoin(m_opener);
    // The current session's thread may still be on its way out of the one that it replaced.
    m_channels.clear();
    // The wrappers' targets count as references to this session, so m_channels has to be empty
    // before the reset can let go of it.
    m_current.reset();
}

void DL_ReopeningSession::init(DL_SessionListener& listener, const UT_Properties* properties)
{
    m_listener = &listener;
    m_properties = properties;
    m_current->init(*this, properties);
}

void DL_ReopeningSession::openChannel(DL_Channel& channel)
{
    forRequest().openChannel(targetOf(channel));
}

void DL_ReopeningSession::setupChannel(DL_Channel& channel, const DL_ChannelSetup& setup)
{
    // Stored before the request goes out, so that redo() finds it whenever the refusal comes.
    asWrapper(channel).lastSetup = setup;
    forRequest().setupChannel(targetOf(channel), setup);
}

void DL_ReopeningSession::closeChannel(DL_Channel& channel)
{
    forRequest().closeChannel(targetOf(channel));
}

void DL_ReopeningSession::play(double start, double end, bool reposition)
{
    m_playStart = start;
    m_playEnd = end;
    forRequest().play(start, end, reposition);
}

DL_Channel* DL_ReopeningSession::getChannel(uint32_t esId)
{
    return findWrapper(current()->getChannel(esId));
}

DL_Channel* DL_ReopeningSession::getChannelAt(size_t index)
{
    return findWrapper(current()->getChannelAt(index));
}

std::unique_ptr<DL_Session> DL_ReopeningSession::clone() const
{
    return std::make_unique<DL_ReopeningSession>(current()->clone());
}

std::shared_ptr<DL_Session> DL_ReopeningSession::current() const
{
    // The caller gets a counted copy, which keeps the session alive for the length of a query even
    // if switchOver() swaps m_current meanwhile.
    const std::scoped_lock lock(m_mutex);
    return m_current;
}

DL_Session& DL_ReopeningSession::forRequest() const
{
    OS_ASSERT_TEXT(m_state == State::kNormal, "m_state == NORMAL");
    return *m_current;
}

DL_ReopeningChannel* DL_ReopeningSession::findWrapper(const DL_Channel* channel) const
{
    if (!channel)
        return nullptr;
    // Matched by ES ID, not by address, because one wrapper stands for a channel of either
    // session.
    const auto found = std::ranges::find(m_channels, channel->getESID(), &DL_ReopeningChannel::getESID);
    return OS_ASSERT_TEXT(found != m_channels.end(), "0") ? found->get() : nullptr;
}

void DL_ReopeningSession::onInitDone(OS_Status result, std::span<const uint8_t> iod)
{
    if (m_state == State::kReopeningSession) {
        if (result != kOk)
            return finishReopen(kMethodNotAllowed);
        m_state = State::kReopeningChannels;
        m_nextToRedo = 0;
        return redoNextChannel();
    }
    if (!OS_ASSERT_TEXT(m_state == State::kNormal, "0"))
        return;
    if (result != kOk)
        return m_listener->onInitDone(result, {});

    m_initError = OS_guarded([&] { return wrapChannels(iod); });
    if (m_initError == kOk)
        return m_listener->onInitDone(kOk, m_iod);
    // The inner session is already open here, so it is closed first; onDeinitDone() then reports
    // m_initError as the answer to the init.
    m_state = State::kFailedInit;
    m_current->deinit();
}

OS_Status DL_ReopeningSession::wrapChannels(std::span<const uint8_t> iod)
{
    m_iod.assign(iod.begin(), iod.end());
    // The count of wrappers is also the next index, so this walks channels 0, 1, 2 until null. The
    // shared_ptr points at the channel but counts the session: holding a target keeps its whole
    // session alive.
    while (DL_Channel* channel = m_current->getChannelAt(m_channels.size()))
        m_channels.push_back(
            std::make_unique<DL_ReopeningChannel>(std::shared_ptr<DL_Channel>(m_current, channel)));
    return kOk;
}

void DL_ReopeningSession::onChannelOpened(OS_Status result, DL_Channel& channel)
{
    onChannelAnswer(Request::kOpen, result, channel);
}

void DL_ReopeningSession::onChannelSetup(OS_Status result, DL_Channel& channel)
{
    onChannelAnswer(Request::kSetup, result, channel);
}

void DL_ReopeningSession::onChannelAnswer(Request request, OS_Status result, DL_Channel& channel)
{
    if (m_state == State::kReopeningChannels)
        return result == kOk ? redoNextChannel() : abandonReopen();
    // This answers the repeated request. A second 405 counts as a plain failure here, so one
    // re-open cannot set off another.
    if (m_state == State::kRedoingRequest)
        return result == kOk ? replay() : abandonReopen();

    DL_ReopeningChannel* wrapper = findWrapper(&channel);
    if (!wrapper || !OS_ASSERT_TEXT(m_state == State::kNormal, "0"))
        return;
    if (result == kMethodNotAllowed)
        startReopen(request, *wrapper);
    else
        answer(request, result, *wrapper);
}

void DL_ReopeningSession::answer(Request request, OS_Status result, DL_ReopeningChannel& wrapper)
{
    if (request == Request::kSetup)
        return m_listener->onChannelSetup(result, wrapper);
    if (result == kOk)
        wrapper.wasOpened = true;
    m_listener->onChannelOpened(result, wrapper);
}

void DL_ReopeningSession::onChannelClosed(OS_Status result, DL_Channel& channel)
{
    OS_ASSERT_TEXT(m_state == State::kNormal, "m_state == NORMAL");
    if (DL_ReopeningChannel* wrapper = findWrapper(&channel))
        m_listener->onChannelClosed(result, *wrapper);
}

void DL_ReopeningSession::onPlayDone(OS_Status result, double start, double end)
{
    if (m_state == State::kReplaying)
        return result == kOk ? switchOver() : abandonReopen();
    if (!OS_ASSERT_TEXT(m_state == State::kNormal, "0"))
        return;
    m_playing = result == kOk;
    m_listener->onPlayDone(result, start, end);
}

void DL_ReopeningSession::onPauseDone(OS_Status result)
{
    OS_ASSERT_TEXT(m_state == State::kNormal, "m_state == NORMAL");
    m_playing = false;
    m_listener->onPauseDone(result);
}

void DL_ReopeningSession::onDeinitDone(OS_Status result)
{
    // The state tells whose closing this is: the caller's own, the clean-up after a failed
    // wrapChannels(), the old session's after the exchange, or that of a replacement given up by
    // abandonReopen().
    switch (m_state) {
    case State::kNormal: return m_listener->onDeinitDone(result);
    case State::kFailedInit: return m_listener->onInitDone(m_initError, {});
    case State::kClosingOldSession: return finishReopen(kOk);
    case State::kReopeningSession: return finishReopen(kMethodNotAllowed);
    default: OS_ASSERT(0);
    }
}

void DL_ReopeningSession::startReopen(Request request, DL_ReopeningChannel& wrapper)
{
    OS_LOG_WARNING(nullptr, "Reopening, cannot do SETUP after PLAY on channel %d (url=%s)", wrapper.getESID(),
                   m_url.c_str());
    // Set before the thread exists, since the replacement's first answer is judged by it.
    m_state = State::kReopeningSession;
    m_refusedRequest = request;
    m_refusedChannel = &wrapper;

    // Not on this thread: it holds the playing session's lock, which must not wait for a name lookup, and
    // which the replacement will take under its own.
    const OS_Status status = OS_guarded([this] {
        const std::scoped_lock lock(m_mutex); // Holds the thread back until its record is stored.
        m_opener = OS_threadCreate([this] { openReplacement(); });
        return m_opener ? kOk : kOutOfMemory;
    });
    if (status != kOk)
        finishReopen(kMethodNotAllowed);
}

void DL_ReopeningSession::openReplacement()
{
    // The loser of an earlier re-open was left here because finishReopen() runs inside that
    // session's own answer.
    m_replacement.reset();
    const OS_Status status = OS_guarded([this] {
        m_replacement = current()->clone();
        return kOk;
    });
    if (status != kOk)
        return finishReopen(kMethodNotAllowed);
    m_replacement->init(*this, m_properties);
}

void DL_ReopeningSession::redoNextChannel()
{
    // The index moves on before the request is sent, as the answer re-enters this method. With
    // channel 0 attached, 1 opened and 2 unused, the first call repeats the set-up of 0, its
    // answer the opening of 1, and the next answer passes over 2 to the refused request.
    while (m_nextToRedo < m_channels.size()) {
        const DL_ReopeningChannel& wrapper = *m_channels[m_nextToRedo++];
        if (!m_replacement->getChannel(wrapper.getESID()))
            return abandonReopen();
        if (wrapper.isAttached())
            return redo(Request::kSetup, wrapper);
        if (wrapper.wasOpened)
            return redo(Request::kOpen, wrapper);
    }
    m_state = State::kRedoingRequest;
    redo(m_refusedRequest, *m_refusedChannel);
}

void DL_ReopeningSession::redo(Request request, const DL_ReopeningChannel& wrapper)
{
    // Not null: redoNextChannel() has looked up this ID, and it reaches the refused request only
    // after checking all wrappers.
    DL_Channel& channel = *m_replacement->getChannel(wrapper.getESID());
    if (request == Request::kOpen)
        m_replacement->openChannel(channel);
    else
        m_replacement->setupChannel(channel, wrapper.lastSetup);
}

void DL_ReopeningSession::replay()
{
    if (!m_playing)
        return switchOver();
    m_state = State::kReplaying;
    m_replacement->play(m_playStart, m_playEnd, true);
}

void DL_ReopeningSession::switchOver()
{
    for (const auto& wrapper : m_channels)
        wrapper->setTarget({m_replacement, m_replacement->getChannel(wrapper->getESID())});
    {
        const std::scoped_lock lock(m_mutex);
        m_current.swap(m_replacement);
    }
    // After the swap this deinit goes to the old session, and its answer gives the caller kOk.
    m_state = State::kClosingOldSession;
    m_replacement->deinit();
}

void DL_ReopeningSession::abandonReopen()
{
    // Going back to this state makes onDeinitDone() report the original refusal, while m_current
    // plays on untouched.
    m_state = State::kReopeningSession;
    m_replacement->deinit();
}

void DL_ReopeningSession::finishReopen(OS_Status result)
{
    // Comes before the answer, because the listener may send its next request from within it and
    // forRequest() expects kNormal.
    m_state = State::kNormal;
    answer(m_refusedRequest, result, *m_refusedChannel);
}
