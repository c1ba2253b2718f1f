/*
 * Runs one shared worker thread that sleeps until it is woken and then walks its list of clients,
 * letting each decode what it has pending. Holders find it through a weak reference, so it ends
 * with the last of them and a later request makes a new one. Clients come and go under the mutex
 * that a pass holds.
 */
#include "player/media/decoding/ML_DecodingThread.h"

namespace {

// Two clients may be driven from different threads of the host.
std::mutex g_instanceMutex;
std::weak_ptr<ML_DecodingThread> g_instance;

} // namespace

std::shared_ptr<ML_DecodingThread> ML_DecodingThread::getInstance()
{
    const std::scoped_lock lock(g_instanceMutex);
    std::shared_ptr<ML_DecodingThread> instance = g_instance.lock();
    if (!instance)
        g_instance = instance = std::make_shared<ML_DecodingThread>();
    return instance;
}

ML_DecodingThread::~ML_DecodingThread()
{
    // Set before the wake, or the loop could test the flag too early, wait again and leave the
    // join hanging.
    m_stopped = true;
    wake();
    OS_threadJoin(m_thread);
}

OS_Status ML_DecodingThread::start()
{
    const std::scoped_lock lock(m_mutex);
    if (!m_thread)
        m_thread = OS_threadCreate([this] { loop(); }, OS_ThreadPriority::kNormal);
    return m_thread ? kOk : kOutOfMemory;
}

void ML_DecodingThread::add(Client& client)
{
    const std::scoped_lock lock(m_mutex);
    m_clients.push_back(&client);
}

void ML_DecodingThread::remove(Client& client)
{
    const std::scoped_lock lock(m_mutex);
    std::erase(m_clients, &client);
}

void ML_DecodingThread::loop()
{
    while (!m_stopped) {
        OS_conditionWait(m_event);
        const std::scoped_lock lock(m_mutex);
        for (Client* client : m_clients)
            client->decodeIfPending();
    }
}
