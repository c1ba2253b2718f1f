/*
 * Passes start, tick and stop on to a group of transports, and the outcome of a play request to
 * the listeners. The first failure ends a start and stops whatever had been started.
 */
#include "player/dmif/rtp/DL_TransportSet.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Status.h"

#include <algorithm>

bool DL_TransportSet::isRepeatedSetup(const DL_RTPTransport& transport) const
{
    constexpr size_t kMaxLoggedLength = 500;
    // Compares addresses: another transport with the same control URL is not a repeat.
    if (std::ranges::find(m_transports, &transport) == m_transports.end())
        return false;
    const std::string control(transport.getControlURL().substr(0, kMaxLoggedLength));
    OS_LOG_WARNING("", "Channel %s already setup or being setup, ignoring setup request", control.c_str());
    return true;
}

OS_Status DL_TransportSet::start(const DL_PlayInfo& play)
{
    const OS_Status status = startAll(play);
    if (status != kOk)
        stop();
    return status;
}

OS_Status DL_TransportSet::startAll(const DL_PlayInfo& play)
{
    // Transports come first, so a listener hears of the play only once all of them have started.
    for (DL_RTPTransport* transport : m_transports)
        OS_TRY(transport->start(play));
    for (DL_PlayListener* listener : m_listeners)
        OS_TRY(listener->OnPlay(play));
    return kOk;
}

void DL_TransportSet::reportPlayFailed()
{
    for (DL_PlayListener* listener : m_listeners)
        listener->OnPlayFailed();
}

void DL_TransportSet::tick()
{
    for (DL_RTPTransport* transport : m_transports)
        transport->tick();
}

void DL_TransportSet::stop()
{
    for (DL_RTPTransport* transport : m_transports) {
        // After a start that failed midway, the later transports were never started.
        if (transport->isStarted())
            transport->stop();
    }
}

void DL_TransportSet::clear()
{
    stop();
    m_transports.clear();
}
