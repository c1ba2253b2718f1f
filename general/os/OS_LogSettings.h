#pragma once

#include "general/os/OS_Debug.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// Which lines the log writes and where to. It is filled once and only read afterwards.
class OS_LogSettings {
public:
    /// Takes one entry of the configuration; false when it is a log key that does not fit.
    [[nodiscard]] bool apply(std::string_view key, std::string_view value);

    /// The first rule that matches the source file's base name and the category decides.
    [[nodiscard]] bool isEnabled(OS_LogLevel level, std::string_view category, std::string_view file) const;

    /// "stderr", "stdout", "console", "both", or the name of a file.
    [[nodiscard]] const std::string& getOutput(OS_LogLevel level) const;

    /// The size in bytes above which a log file is moved aside; 0 or less means never.
    [[nodiscard]] int64_t getFileLimit() const { return m_fileLimit; }

private:
    struct Rule {
        OS_LogLevel level;
        std::string file;
        std::string category;
        bool on;
    };

    bool addRule(OS_LogLevel level, std::string_view value, bool on);
    bool setOutput(OS_LogLevel level, std::string_view value);

    static constexpr int64_t kKilobyte = 1024;

    std::vector<Rule> m_rules;
    std::array<std::string, 4> m_outputs{"both", "both", "both", "both"};
    int64_t m_fileLimit = 2048 * kKilobyte;
};
