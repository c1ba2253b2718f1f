#pragma once

#include <string>
#include <string_view>

/// What the host says on standard output: messages, and on a terminal a status line that is written over.
class Terminal {
public:
    ~Terminal() { showStatus(""); }

    void showStatus(const std::string& text);

    /// The text may come from the presentation, so its control characters are replaced.
    void printLine(std::string_view text);

    /// "1:05"
    [[nodiscard]] static std::string formatTime(double seconds);

private:
    std::string m_status;
};
