/*
 * Plays a presentation from an SDP text: Open reads and parses it, Setup collects the transports,
 * and a timer ticks them while m_playing is set. The stored range lets a transport that is set up
 * during play join in.
 */
#include "player/dmif/streaming/DL_SDPSession.h"

#include "general/os/OS_Debug.h"
#include "general/util/UT_URL.h"

void DL_SDPSession::Open(std::string_view url)
{
    const OS_Status status = OS_guarded([&] { return load(url); });
    if (status == kOk)
        m_listener.OnOpenDone(kOk, &m_description, *m_description.getIOD());
    else
        m_listener.OnOpenDone(status, nullptr, {});
}

OS_Status DL_SDPSession::load(std::string_view url)
{
    const DL_Source source{std::string(url), m_data};
    OS_TRY(source.readAll(m_text));
    OS_TRY(m_description.parseText(m_text));
    if (!m_description.getIOD()) {
        OS_LOG_WARNING(
            nullptr,
            "%s has no initial object descriptor: no a=mpeg4-iod line holds one as a data: URL, so it "
            "describes no MPEG-4 Systems presentation",
            UT_removeUserInfo(url).c_str());
        return kInternalError;
    }
    // Scheduled last, so that a failed load leaves no timer behind.
    m_dispatcher.schedule(DL_TransportSet::kTickInterval, *this);
    return kOk;
}

void DL_SDPSession::Setup(DL_RTPTransport& transport)
{
    m_listener.OnSetupDone(OS_guarded([&] { return add(transport); }), transport);
}

OS_Status DL_SDPSession::add(DL_RTPTransport& transport)
{
    // A repeated set-up is answered with kOk but not added again, which would put the transport in
    // the set twice.
    if (m_transports.isRepeatedSetup(transport))
        return kOk;
    OS_TRY(transport.setServer({}, {}));
    m_transports.add(transport);
    // A transport that fails to start stays in the set and the set-up still succeeds; the failure
    // is just logged.
    if (m_playing && transport.start({.now = m_clock.now(), .start = m_start, .end = m_end}) != kOk)
        OS_LOG_WARNING(nullptr, "SDP session failed to play channel on setup");
    return kOk;
}

void DL_SDPSession::Play(double start, double end, bool newPosition)
{
    OS_ASSERT(!m_playing);
    const OS_Status status = startAll(start, end, newPosition);
    m_playing = status == kOk;
    // A failed play reports -1.0 for both ends instead of the range asked for.
    m_listener.OnPlayDone(status, m_playing ? start : -1.0, m_playing ? end : -1.0);
}

OS_Status DL_SDPSession::startAll(double start, double end, bool newPosition)
{
    // Play listeners alone are enough to play without a transport.
    if (m_transports.getTransports().empty() && !m_transports.hasListeners())
        return kRTSPNoChannels;
    m_start = start;
    m_end = end;
    return m_transports.start({.now = m_clock.now(), .start = start, .end = end, .newPosition = newPosition});
}

void DL_SDPSession::Pause()
{
    OS_ASSERT(m_playing);
    m_transports.stop();
    m_playing = false;
    m_listener.OnPauseDone(kOk);
}

void DL_SDPSession::Teardown()
{
    m_transports.clear();
    m_playing = false;
    m_dispatcher.cancel(*this);
    m_listener.OnTeardownDone(kOk);
}

std::optional<float> DL_SDPSession::onTimer(uint32_t /*now*/)
{
    if (m_playing)
        m_transports.tick();
    return DL_TransportSet::kTickInterval;
}
