#pragma once

// Process services: memory, random numbers, identifiers, the system's proxy and the console.

#include "general/os/OS_Status.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

/// Raw memory for allocators; null when the heap is exhausted. Everything else uses owning types.
[[nodiscard]] void* OS_malloc(size_t size);
void OS_free(void* block);

/// A number from 0.0 to 1.0 in 32767 steps, from the calling thread's own generator.
[[nodiscard]] double OS_random();

using OS_UUID = std::array<uint8_t, 16>;

/// A new random UUID in its text form of 36 characters, and its bytes when asked.
[[nodiscard]] std::optional<std::string> OS_createUUID(OS_UUID* bytes = nullptr);

struct OS_ProxySettings {
    std::string server; ///< empty when there is no proxy, or none with a port
    std::string port;
    std::string bypass; ///< hosts to reach directly, separated by ";"
};

/// The system's HTTP proxy, from $http_proxy and $no_proxy.
[[nodiscard]] OS_ProxySettings OS_getProxySettings();

/// A length byte followed by up to 255 characters, and back.
[[nodiscard]] std::string OS_cToPascalString(std::string_view text);
[[nodiscard]] std::string OS_pascalToCString(std::string_view text);

/// The next byte of standard input when one is waiting, else -1.
[[nodiscard]] int OS_pollKey();

/// Clears the terminal; 0 or the error number.
int OS_clearConsole();

/// Asks on standard output and reads one line from standard input.
[[nodiscard]] std::string OS_promptFileName();

/// There is no dialogue box: the message goes to standard error.
void OS_messageBox(std::string_view caption, std::string_view text);

enum class OS_VersionItem { kFileVersion, kSpecialBuild, kComments, kSpecialDelivery };

/// ELF files carry no version resource, so this answers kLibraryError.
OS_Status OS_getVersionInfo(std::string_view file, OS_VersionItem item, std::string& text);
