#pragma once

#include "general/os/OS_Condition.h"
#include "general/os/OS_Mutex.h"
#include "general/os/OS_Thread.h"

#include <atomic>
#include <memory>
#include <vector>

/// The one background thread on which all still images are decoded. It lives as long as somebody holds it.
class ML_DecodingThread {
public:
    class Client {
    public:
        /// Called on the thread, with its mutex held, in every pass.
        virtual void decodeIfPending() = 0;

    protected:
        ~Client() = default;
    };

    [[nodiscard]] static std::shared_ptr<ML_DecodingThread> getInstance();

    /// Lets a pass under way finish.
    ~ML_DecodingThread();

    /// Starts the thread unless it runs; kOutOfMemory when the system has none to give.
    OS_Status start();

    /// The client is borrowed. Once remove has returned it is not being called, and will not be.
    void add(Client& client);
    void remove(Client& client);

    /// Asks for a pass over the clients. Several requests before a pass give one.
    void wake() { OS_conditionSignal(m_event); }

    /// Held for each whole pass, so whoever holds it has every client to themselves.
    [[nodiscard]] OS_Mutex& getMutex() { return m_mutex; }

private:
    void loop();

    OS_Condition m_event;
    OS_Mutex m_mutex;
    std::vector<Client*> m_clients;
    std::atomic<bool> m_stopped = false;
    std::unique_ptr<OS_Thread> m_thread;
};
