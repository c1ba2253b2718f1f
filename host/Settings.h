#pragma once

#include <string>

/// The keys that a user may give with --set, as docs/configuration.md lists them. Some are properties of the
/// player, which the host sets with setProperty; the others are lines of the configuration file, which the
/// host puts in front of those that the library reads.
namespace Settings {

/// Throws UsageError for a key that nothing reads or a value that does not parse as the key's type.
void check(const std::string& key, const std::string& value);

[[nodiscard]] bool isProperty(const std::string& key);

} // namespace Settings
