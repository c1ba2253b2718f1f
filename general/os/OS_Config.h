#pragma once

// The process-wide configuration: one file of "key=value" lines, read by the first lookup. Keys compare
// with case and the first line of a key wins. Any thread may call these functions; the texts they return
// live until the process ends.

#include "general/os/OS_Status.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr size_t MAX_CONFIG_LINES = 64;

struct OS_ConfigEntry {
    const char* key;
    const char* value;
};

[[nodiscard]] const char* OS_getConfig(std::string_view key, const char* fallback = nullptr);

/// A value that is no number reads as 0.
[[nodiscard]] double OS_getConfigDouble(std::string_view key, double fallback);

/// A flag that is off by default is switched on by "true", and one that is on by default is switched off
/// by "false", both in any case. Every other value leaves the default.
[[nodiscard]] bool OS_getConfigFlag(std::string_view key, bool fallback);

/// The entry at an index in file order.
[[nodiscard]] std::optional<OS_ConfigEntry> OS_getConfigEntry(size_t index);

/// Changes the store in memory; a null value removes the key. False when there is no room.
[[nodiscard]] bool OS_setConfig(std::string_view key, const char* value);

/// Grows with every change that `OS_setConfig` makes, so that a hot path may keep a value it read until
/// this moves, and take no lock for it.
[[nodiscard]] uint64_t OS_getConfigChanges();

/// Names the file to read, once and before the first lookup.
OS_Status OS_setConfigFile(std::string_view path);

/// The file that is, or would be, read: the one set above, else $MPEG4_CONFIG, else the maker's.
[[nodiscard]] std::string OS_getConfigPath();

/// The path of a file under the folder of the key "classpath", or else in the maker's folder.
[[nodiscard]] std::string OS_getClassPathFile(std::string_view name);

/// Splits a "key=value" line at its first "=" and trims blanks and line ends (not tabs) off both.
[[nodiscard]] std::pair<std::string_view, std::string_view> OS_splitSetting(std::string_view line);
