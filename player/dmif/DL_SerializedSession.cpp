/*
 * Turns each request into a list node and passes it through three queues: m_requests until its
 * turn, m_current while the wrapped session works on it, and m_answers once the reply is in.
 * processEvents drives this, delivering waiting answers first and starting a request only when
 * none is running. The session's callbacks may come from another thread and end in queueAnswer, so
 * m_current and m_answers are touched under m_mutex, while m_requests belongs to the host's thread
 * and needs no lock. Nodes move by splice, which neither allocates nor changes their address.
 */
#include "player/dmif/DL_SerializedSession.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Status.h"

#include <mutex>
#include <utility>

namespace {

/// Raises a flag for the length of a scope.
class ScopedFlag {
public:
    // The destructor lowers the flag even when an exception leaves the scope, so a later
    // processEvents is not locked out.
    explicit ScopedFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~ScopedFlag() { m_flag = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& m_flag;
};

} // namespace

DL_SerializedSession::DL_SerializedSession(DL_Session& session) : m_session(session) {}

DL_SerializedSession::~DL_SerializedSession()
{
    // m_answers is shared with the thread from which the session answers, hence the lock.
    const std::scoped_lock lock(m_mutex);
    if (!m_requests.empty())
        OS_LOG_WARNING(nullptr, "Media event queue destroyed with waiting %zu requests", m_requests.size());
    if (!m_answers.empty())
        OS_LOG_WARNING(nullptr, "Media event queue destroyed with waiting %zu responses", m_answers.size());
}

void DL_SerializedSession::init(DL_SessionListener& listener, const UT_Properties* properties)
{
    m_listener = &listener;
    const OS_Status status = OS_guarded([this] {
        m_deinitRequest = {Entry{{Kind::kDeinit}}};
        return kOk;
    });
    // The listener hears of the failure at once and m_initialized stays false, so queueRequest
    // turns away whatever follows.
    if (status != kOk)
        return listener.onInitDone(status, {});

    m_initialized = true;
    queueRequest({.kind = Kind::kInit, .properties = properties});
}

void DL_SerializedSession::openChannel(DL_Channel& channel)
{
    queueRequest({Kind::kOpenChannel, &channel});
}

void DL_SerializedSession::setupChannel(DL_Channel& channel, const DL_ChannelSetup& setup)
{
    queueRequest({Kind::kSetupChannel, &channel}, setup);
}

void DL_SerializedSession::closeChannel(DL_Channel& channel)
{
    queueRequest({Kind::kCloseChannel, &channel});
}

void DL_SerializedSession::play(double start, double end, bool reposition)
{
    queueRequest({.kind = Kind::kPlay, .start = start, .end = end, .reposition = reposition});
}

void DL_SerializedSession::pause()
{
    queueRequest({Kind::kPause});
}

void DL_SerializedSession::deinit()
{
    // The splice below empties m_deinitRequest, so a second call stops here, as does one without
    // an init before it.
    if (!OS_ASSERT_TEXT(!m_deinitRequest.empty(), "m_deinitRequest"))
        return;
    // The entry goes behind the requests that already wait, so those still run first.
    m_requests.splice(m_requests.end(), m_deinitRequest);
    processEvents();
}

void DL_SerializedSession::queueRequest(const Request& request, const DL_ChannelSetup& setup)
{
    if (!OS_ASSERT(m_initialized))
        return;
    const OS_Status status = OS_guarded([&] {
        m_requests.push_back({request, setup});
        return kOk;
    });
    // Without a node the request cannot wait its turn, so its failure is reported from within this
    // call, with the other answer fields at their defaults.
    if (status != kOk)
        deliver(request, {status});
}

void DL_SerializedSession::processEvents()
{
    if (!m_initialized || m_pumping)
        return;
    const ScopedFlag pumping(m_pumping);
    // Ends when no answer waits and the next request, if any, is held back by one still running;
    // processEvents must then be called again after that one is answered. With a session that
    // answers inside the call, one run can drain the queue: start, deliver, start, deliver.
    while (deliverNextAnswer() || startNextRequest()) {
    }
}

bool DL_SerializedSession::deliverNextAnswer()
{
    // Moving the node to a local list lets the lock go before the listener runs. The node is freed
    // on return, once the listener has seen it.
    Queue taken;
    {
        const std::scoped_lock lock(m_mutex);
        if (m_answers.empty())
            return false;
        taken.splice(taken.end(), m_answers, m_answers.begin());
    }
    deliver(taken.front().request, taken.front().answer);
    return true;
}

bool DL_SerializedSession::startNextRequest()
{
    if (m_requests.empty())
        return false;
    // The entry is freed only by this thread, so it outlasts the call even when the answer comes first.
    const Entry& entry = m_requests.front();
    {
        const std::scoped_lock lock(m_mutex);
        if (!m_current.empty())
            return false;
        // An answer has slipped in since the last look; the listener must see it before anything else runs.
        if (!m_answers.empty())
            return true;
        // This must precede the call to the session, which may answer inside it: queueAnswer looks
        // for the request in m_current.
        m_current.splice(m_current.end(), m_requests, m_requests.begin());
    }

    const OS_Status status = OS_guarded([&] {
        start(entry);
        return kOk;
    });
    // A request that ran out of memory will never be answered, and the queue would stop at it.
    if (status != kOk)
        queueAnswer(entry.request.kind, entry.request.channel, {status});
    // True even after a failure, so that the pump comes round again and delivers the answer just
    // queued.
    return true;
}

void DL_SerializedSession::start(const Entry& entry)
{
    // The channel pointers need no null test, because the kinds that use one are queued only by
    // methods that take a reference.
    const Request& request = entry.request;
    switch (request.kind) {
    case Kind::kInit: return m_session.init(*this, request.properties);
    case Kind::kOpenChannel: return m_session.openChannel(*request.channel);
    case Kind::kSetupChannel: return m_session.setupChannel(*request.channel, entry.setup);
    case Kind::kCloseChannel: return m_session.closeChannel(*request.channel);
    case Kind::kPlay: return m_session.play(request.start, request.end, request.reposition);
    case Kind::kPause: return m_session.pause();
    case Kind::kDeinit: return m_session.deinit();
    }
}

void DL_SerializedSession::deliver(const Request& request, const Answer& answer)
{
    switch (request.kind) {
    case Kind::kInit: return m_listener->onInitDone(answer.result, answer.iod);
    case Kind::kOpenChannel: return m_listener->onChannelOpened(answer.result, *request.channel);
    case Kind::kSetupChannel: return m_listener->onChannelSetup(answer.result, *request.channel);
    case Kind::kCloseChannel: return m_listener->onChannelClosed(answer.result, *request.channel);
    case Kind::kPlay: return m_listener->onPlayDone(answer.result, answer.start, answer.end);
    case Kind::kPause: return m_listener->onPauseDone(answer.result);
    case Kind::kDeinit: return m_listener->onDeinitDone(answer.result);
    }
}

void DL_SerializedSession::queueAnswer(Kind kind, const DL_Channel* channel, const Answer& answer)
{
    const std::scoped_lock lock(m_mutex);
    // Both kind and channel must match the running request; kinds without a channel compare null
    // with null. While a play runs, for example, an onPauseDone is refused.
    const bool isAwaited = !m_current.empty() && m_current.front().request.kind == kind
                           && m_current.front().request.channel == channel;
    if (!OS_ASSERT_TEXT(isAwaited, "0"))
        return;
    // The answer is stored before the lock is released, since the host's thread may take the node
    // right after. Of the iod only the span is kept, not the bytes.
    m_current.front().answer = answer;
    m_answers.splice(m_answers.end(), m_current);
}

void DL_SerializedSession::onInitDone(OS_Status result, std::span<const uint8_t> iod)
{
    queueAnswer(Kind::kInit, nullptr, {result, iod});
}

void DL_SerializedSession::onChannelOpened(OS_Status result, DL_Channel& channel)
{
    queueAnswer(Kind::kOpenChannel, &channel, {result});
}

void DL_SerializedSession::onChannelSetup(OS_Status result, DL_Channel& channel)
{
    queueAnswer(Kind::kSetupChannel, &channel, {result});
}

void DL_SerializedSession::onChannelClosed(OS_Status result, DL_Channel& channel)
{
    queueAnswer(Kind::kCloseChannel, &channel, {result});
}

void DL_SerializedSession::onPlayDone(OS_Status result, double start, double end)
{
    queueAnswer(Kind::kPlay, nullptr, {.result = result, .start = start, .end = end});
}

void DL_SerializedSession::onPauseDone(OS_Status result)
{
    queueAnswer(Kind::kPause, nullptr, {result});
}

void DL_SerializedSession::onDeinitDone(OS_Status result)
{
    queueAnswer(Kind::kDeinit, nullptr, {result});
}
