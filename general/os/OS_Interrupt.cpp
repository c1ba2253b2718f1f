/*
 * Counts SIGINT and SIGTERM while at least one watch exists, and passes each on to the handler
 * that was there before. The first watch puts onSignal in front of the host's handlers and the
 * last one takes it away, both under a mutex. The handler itself takes no lock and only writes
 * lock-free atomics before it calls on.
 */
#include "general/os/OS_Interrupt.h"

#include <array>
#include <atomic>
#include <csignal>
#include <mutex>

namespace {

constexpr std::array kSignals = {SIGINT, SIGTERM};

std::atomic<bool> g_requested = false;
std::atomic<unsigned> g_signalCount = 0;
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free,
              "written in a signal handler");

std::mutex g_mutex;
int g_watches = 0;
std::array<struct sigaction, kSignals.size()> g_previous{};
std::array<bool, kSignals.size()> g_chained{};

void onSignal(int signal, siginfo_t* info, void* context)
{
    // Recorded before the host's handler is called, since that handler may end the process or jump
    // away without returning.
    g_requested = true;
    ++g_signalCount;
    for (size_t i = 0; i < kSignals.size(); ++i) {
        if (kSignals[i] != signal)
            continue;
        const struct sigaction& previous = g_previous[i];
        if ((previous.sa_flags & SA_SIGINFO) != 0)
            previous.sa_sigaction(signal, info, context);
        else
            previous.sa_handler(signal);
    }
}

bool isFunction(const struct sigaction& action)
{
    if ((action.sa_flags & SA_SIGINFO) != 0)
        return action.sa_sigaction != nullptr;
    return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN && action.sa_handler != nullptr;
}

bool isOurs(const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == onSignal;
}

void chain()
{
    for (size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction current {};
        g_chained[i] = false;
        // Chaining to onSignal itself would make it call itself without end.
        if (sigaction(kSignals[i], nullptr, &current) != 0 || !isFunction(current) || isOurs(current))
            continue;
        // Stored before onSignal is installed, because a signal may arrive at once and the handler
        // reads this entry.
        g_previous[i] = current;
        struct sigaction ours = current;
        // The host's flags stay, SA_RESETHAND among them: a second signal then ends the process.
        ours.sa_flags |= SA_SIGINFO;
        ours.sa_sigaction = onSignal;
        g_chained[i] = sigaction(kSignals[i], &ours, nullptr) == 0;
    }
}

/// The host's handler comes back, unless the host has put another one in place meanwhile.
void unchain()
{
    for (size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction current {};
        if (g_chained[i] && sigaction(kSignals[i], nullptr, &current) == 0 && isOurs(current))
            sigaction(kSignals[i], &g_previous[i], nullptr);
        g_chained[i] = false;
    }
}

} // namespace

// The count is read before the handlers go in, so a signal during the installation already belongs
// to this watch. A watch taken at count 2 reports an interruption at 3, while one taken at 3 does
// not.
OS_InterruptWatch::OS_InterruptWatch() : m_signalsBefore(g_signalCount)
{
    const std::scoped_lock lock(g_mutex);
    if (g_watches++ == 0)
        chain();
}

OS_InterruptWatch::~OS_InterruptWatch()
{
    const std::scoped_lock lock(g_mutex);
    if (--g_watches == 0)
        unchain();
}

bool OS_InterruptWatch::isInterrupted() const
{
    return g_signalCount != m_signalsBefore;
}

// Unlike the count that a watch compares, this flag is not cleared here when a watch ends: once
// true, it stays true.
bool OS_isInterruptRequested()
{
    return g_requested;
}
