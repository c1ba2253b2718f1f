/*
 * A mutex-guarded table maps an operation's name to a failure code and a countdown, which
 * PL_failNext sets and PL_takeFailure uses up.
 */
#include "platform/PL_Failures.h"

#include <map>
#include <mutex>
#include <string>

namespace {

struct Failure {
    int remaining;
    uint32_t code;
};

std::mutex g_mutex;
std::map<std::string, Failure, std::less<>> g_failures;

} // namespace

void PL_failNext(std::string_view operation, int count, uint32_t code)
{
    const std::scoped_lock lock(g_mutex);
    g_failures.insert_or_assign(std::string(operation), Failure{count, code});
}

void PL_clearFailures()
{
    const std::scoped_lock lock(g_mutex);
    g_failures.clear();
}

uint32_t PL_takeFailure(std::string_view operation)
{
    const std::scoped_lock lock(g_mutex);
    const auto found = g_failures.find(operation);
    // A used-up entry stays in the map: a count of 2 yields the code twice, then 0.
    if (found == g_failures.end() || found->second.remaining <= 0)
        return 0;
    --found->second.remaining;
    return found->second.code;
}
