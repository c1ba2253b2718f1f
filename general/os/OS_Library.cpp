/*
 * Finds modules by name, first in a fixed table of built-in functions and then on disk through
 * dlopen. Both kinds share one handle type, in which the table's own address marks a built-in
 * library, so loading, looking up and freeing each test for that mark before they call the dynamic
 * loader. A mutex guards the table. Built-in modules must therefore be registered before they are
 * asked for by name.
 */
#include "general/os/OS_Library.h"

#include "general/os/OS_Config.h"
#include "general/os/OS_Debug.h"
#include "general/os/OS_Paths.h"
#include "general/os/OS_Text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <dlfcn.h>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

// The views point at the caller's texts and copy nothing, so those texts must outlive the table.
struct Row {
    std::string_view library;
    std::string_view entryPoint;
    OS_Function function = nullptr;
};

std::mutex g_registryMutex;
std::array<Row, 32> g_rows;
size_t g_rowCount = 0;

/// The handle of every library in the registry.
void* const OS_INTERNAL_LIBRARY = &g_rows;

// Searches by whichever member the caller names, among the filled rows only. The first match wins,
// and a row registered with a null function looks the same as no row.
OS_Function findRow(std::string_view Row::*column, std::string_view name)
{
    const std::scoped_lock lock(g_registryMutex);
    const auto end = g_rows.begin() + g_rowCount;
    const auto row = std::ranges::find(g_rows.begin(), end, name, column);
    return row == end ? nullptr : row->function;
}

/// Where the library may lie, without its extension.
std::vector<std::string> candidatePaths(std::string_view name)
{
    // With "a;;b" and the name "x" the candidates are "a/x" and "b/x": empty fields are skipped.
    // An empty value gives no candidates, so the load fails. Without the key, the bare name is the
    // last resort, and dlopen then searches the system's own folders.
    const char* searchPath = OS_getConfig("path");
    if (!searchPath)
        return {OS_getMakerFolderPath(name).value_or(std::string(name))};

    std::vector<std::string> paths;
    for (std::string_view rest = searchPath; !rest.empty();) {
        if (const std::string_view folder = OS_takeField(rest, ';'); !folder.empty())
            paths.push_back(std::string(folder) + "/" + std::string(name));
    }
    return paths;
}

void* openLibrary(const std::string& path)
{
    // A plug-in stays mapped, because loading its codec library again costs as much as a frame.
    constexpr int kFlags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;
    void* handle = dlopen(path.c_str(), kFlags);
    // The path is tried as given and then with ".so", so after two failures dlerror speaks of the
    // second.
    return handle ? handle : dlopen((path + ".so").c_str(), kFlags);
}

} // namespace

OS_Library::~OS_Library()
{
    OS_freeLibrary(*this);
}

OS_Status OS_registerInternalLibrary(const char* library, const char* entryPoint, OS_Function function)
{
    const std::scoped_lock lock(g_registryMutex);
    if (g_rowCount == g_rows.size())
        return kInternalError;
    g_rows[g_rowCount++] = {library, entryPoint, function};
    return kOk;
}

bool OS_isInternalLibrary(std::string_view library)
{
    return findRow(&Row::library, library) != nullptr;
}

OS_Function OS_getInternalSymbol(std::string_view entryPoint)
{
    return findRow(&Row::entryPoint, entryPoint);
}

OS_Status OS_loadLibrary(std::string_view name, OS_Library& library)
{
    // Whatever the object held is released first, so a failed load leaves it empty. A built-in
    // library wins over a file of the same name.
    OS_freeLibrary(library);
    if (OS_isInternalLibrary(name)) {
        library.m_handle = OS_INTERNAL_LIBRARY;
        return kOk;
    }

    for (const std::string& path : candidatePaths(name)) {
        library.m_handle = openLibrary(path);
        if (library)
            return kOk;
    }
    // Saved before dlerror and the log can change it.
    const int error = errno;
    const char* reason = dlerror();
    OS_LOG_ERROR(nullptr, "Load library failed: %.*s (%d) %s", OS_VIEW_ARGS(name), error,
                 reason ? reason : "");
    return kLibraryError;
}

OS_Status OS_getSymbol(const OS_Library& library, std::string_view name, OS_Function& function)
{
    OS_Function found = nullptr;
    // The mark is not a handle that dlsym could take. The table is searched by entry point alone,
    // so the name may be found under another library's row.
    if (library.m_handle == OS_INTERNAL_LIBRARY)
        found = OS_getInternalSymbol(name);
    else if (library)
        found = reinterpret_cast<OS_Function>(dlsym(library.m_handle, std::string(name).c_str()));

    if (!found) {
        OS_LOG_ERROR(nullptr, "Get proc failed: %.*s", OS_VIEW_ARGS(name));
        return kLibraryError;
    }
    function = found;
    return kOk;
}

void OS_freeLibrary(OS_Library& library)
{
    // Clearing the handle first makes a second call, or the destructor after an explicit release,
    // do nothing.
    void* handle = std::exchange(library.m_handle, nullptr);
    if (handle && handle != OS_INTERNAL_LIBRARY)
        dlclose(handle);
}
