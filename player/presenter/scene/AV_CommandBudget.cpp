/*
 * Counts the runs under way and the runs of the frame. Each beginRun() needs its endRun(), because
 * beginFrame() clears the total and the refusal but leaves the depth alone.
 */
#include "player/presenter/scene/AV_CommandBudget.h"

#include "general/os/OS_Debug.h"

#include <utility>

namespace {

constexpr int kMaxDepth = 64;
constexpr int kMaxRuns = 4096;

} // namespace

void AV_CommandBudget::beginFrame()
{
    m_runs = 0;
    m_refused = false;
}

bool AV_CommandBudget::allowsRun(const char* name)
{
    if (m_depth < kMaxDepth && m_runs < kMaxRuns)
        return true;
    if (!std::exchange(m_refused, true))
        OS_LOG_ERROR("error", "Too many Conditionals trigger each other: %s is not executed", name);
    return false;
}

void AV_CommandBudget::beginRun()
{
    ++m_depth;
    ++m_runs;
}
