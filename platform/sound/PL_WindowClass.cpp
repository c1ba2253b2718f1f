/*
 * Keeps a process-wide set of class names under a mutex, and hands out a window only for a name in
 * it.
 */
#include "platform/sound/PL_WindowClass.h"

#include "platform/PL_Failures.h"

#include <mutex>
#include <set>

namespace {

constexpr uint32_t kClassExists = 1410;

std::mutex g_mutex;
std::set<std::string, std::less<>> g_classes;

} // namespace

uint32_t PL_registerWindowClass(std::string_view name)
{
    // A failure taken here leaves the set as it was, so the same name can still be registered
    // later.
    if (const uint32_t code = PL_takeFailure("RegisterClass"); code != 0)
        return code;
    const std::scoped_lock lock(g_mutex);
    // emplace reports false for a name already present.
    return g_classes.emplace(name).second ? 0 : kClassExists;
}

bool PL_hasWindowClass(std::string_view name)
{
    const std::scoped_lock lock(g_mutex);
    return g_classes.contains(name);
}

std::unique_ptr<PL_HiddenWindow> PL_createHiddenWindow(std::string_view className, std::string_view title)
{
    if (!PL_hasWindowClass(className))
        return nullptr;
    return std::make_unique<PL_HiddenWindow>(PL_HiddenWindow{std::string(title)});
}
