#pragma once

#include "general/os/OS_Status.h"
#include "general/util/UT_KeyValueMap.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// A client's settings: texts under keys that compare without case, in the order in which they were last
/// set. It has no lock; copies, not references, cross to other threads.
class UT_Properties {
public:
    struct Entry {
        std::string_view key;
        std::string_view value;
    };

    void setString(std::string_view key, std::string_view value);
    void setInteger(std::string_view key, int32_t value);
    void setBoolean(std::string_view key, bool value);
    void setDouble(std::string_view key, double value);
    bool remove(std::string_view key);

    [[nodiscard]] bool has(std::string_view key) const { return getString(key) != nullptr; }

    /// The getters give their fallback only when the key is absent; a malformed number is read as far as
    /// it goes. The text is valid until the set changes.
    [[nodiscard]] const char* getString(std::string_view key, const char* fallback = nullptr) const;
    [[nodiscard]] int32_t getInteger(std::string_view key, int32_t fallback) const;
    [[nodiscard]] bool getBoolean(std::string_view key, bool fallback) const;

    /// Reads no sign.
    [[nodiscard]] double getDouble(std::string_view key, double fallback) const;

    /// Whether the key is present with this value, compared without case.
    [[nodiscard]] bool valueEquals(std::string_view key, std::string_view text) const;

    [[nodiscard]] std::optional<Entry> getEntry(size_t index) const;

    /// Adds the "key=value" lines of a file.
    OS_Status load(const std::string& path);

private:
    struct Key {
        std::string text;
        bool operator==(const Key& other) const;
    };

    UT_KeyValueMap<Key, std::string> m_map;
};
