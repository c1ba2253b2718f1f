#pragma once

// Modules are named by a library and an entry point. Those built into the program are found in a
// registry; the others are loaded from the folders of the key "path", or else from the maker's folder.

#include "general/os/OS_Status.h"

#include <string_view>
#include <utility>

/// An entry point of any signature.
using OS_Function = void (*)();

/// A loaded or built-in library, released with this object.
class OS_Library {
public:
    OS_Library() = default;
    OS_Library(OS_Library&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
    OS_Library& operator=(OS_Library&& other) noexcept
    {
        std::swap(m_handle, other.m_handle);
        return *this;
    }
    ~OS_Library();

    explicit operator bool() const { return m_handle != nullptr; }

private:
    friend OS_Status OS_loadLibrary(std::string_view name, OS_Library& library);
    friend OS_Status OS_getSymbol(const OS_Library& library, std::string_view name, OS_Function& function);
    friend void OS_freeLibrary(OS_Library& library);

    void* m_handle = nullptr;
};

/// Adds a row to the registry; the texts must be static. kInternalError when its 32 rows are taken.
OS_Status OS_registerInternalLibrary(const char* library, const char* entryPoint, OS_Function function);
[[nodiscard]] bool OS_isInternalLibrary(std::string_view library);

/// The first registered function of that name, whatever its library.
[[nodiscard]] OS_Function OS_getInternalSymbol(std::string_view entryPoint);

/// The name carries no extension. Both log a failure and answer kLibraryError.
OS_Status OS_loadLibrary(std::string_view name, OS_Library& library);
OS_Status OS_getSymbol(const OS_Library& library, std::string_view name, OS_Function& function);

void OS_freeLibrary(OS_Library& library);

template <typename Function>
OS_Status OS_registerInternalLibrary(const char* library, const char* entryPoint, Function* function)
{
    return OS_registerInternalLibrary(library, entryPoint, reinterpret_cast<OS_Function>(function));
}

template <typename Function>
OS_Status OS_getSymbol(const OS_Library& library, std::string_view name, Function*& function)
{
    OS_Function found = nullptr;
    OS_TRY(OS_getSymbol(library, name, found));
    function = reinterpret_cast<Function*>(found);
    return kOk;
}
