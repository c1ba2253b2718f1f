#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

/// What the host says on standard output: messages, and on a terminal a status line that is written over.
class Terminal {
public:
    ~Terminal() { showStatus(""); }

    void showStatus(const std::string& text);

    /// The text may come from the presentation, so its control characters are replaced.
    void printLine(std::string_view text);

    /// The same, but a text that was printed before is not printed again, so that a presentation that says
    /// one thing in a loop does not flood the terminal.
    void printLineOnce(const std::string& text);

    /// "1:05"
    [[nodiscard]] static std::string formatTime(double seconds);

private:
    std::string m_status;
    std::unordered_set<std::string> m_printed;
};
