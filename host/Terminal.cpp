/*
 * Writes messages and one status line to standard output. Each message first erases the status,
 * and printed texts are remembered so that repeats can be dropped.
 */
#include "host/Terminal.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

void Terminal::showStatus(const std::string& text)
{
    static const bool isTerminal = isatty(STDOUT_FILENO) != 0;
    if (!isTerminal || text == m_status)
        return;
    std::printf("\r%s\x1B[K", text.c_str());
    std::fflush(stdout);
    m_status = text;
}

void Terminal::printLine(std::string_view text)
{
    showStatus("");
    for (const char c : text)
        std::putchar(c >= ' ' && c <= '~' ? c : '?');
    std::putchar('\n');
    std::fflush(stdout);
}

void Terminal::printLineOnce(const std::string& text)
{
    constexpr size_t kMostLines = 1000; // of a presentation that says ever new things
    // The 1001st distinct text enters the set but prints the notice instead; later ones stop here.
    if (m_printed.size() > kMostLines || !m_printed.insert(text).second)
        return;
    printLine(m_printed.size() > kMostLines ? "(and more, not shown)" : text);
}

std::string Terminal::formatTime(double seconds)
{
    // Bounded before the cast, which is undefined out of range; NaN fails the comparison and gives
    // 0.
    const auto whole = static_cast<long>(seconds > 0.0 ? std::min(seconds, 1e9) : 0.0);
    return std::to_string(whole / 60) + (whole % 60 < 10 ? ":0" : ":") + std::to_string(whole % 60);
}
