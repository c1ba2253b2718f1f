/*
 * Shields tests from the user's settings and reads back what was logged. isolateEnvironment()
 * writes a configuration into a temporary folder, which lasts until the process exits, and points
 * the environment at it; readLog() then reads the log from that same folder. The scoped classes
 * change one setting and put the earlier one back when they go.
 */
#include "tests/support/Environment.h"

#include "general/os/OS_Config.h"
#include "general/os/OS_File.h"
#include "tests/support/Files.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <tuple>

namespace {

const TempDir& privateFolder()
{
    static const TempDir folder;
    return folder;
}

void setVariable(const std::string& name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
}

} // namespace

void isolateEnvironment(bool keepLog)
{
    const TempDir& folder = privateFolder();
    // Sanitizers and a busy machine slow scripts many times over: tests of the time limit set their own.
    std::string configuration = "log.max=0\nscript.callTime=30\n";
    // All four levels share one file, or are all switched off.
    for (const std::string level : {"trace", "warning", "error", "info"})
        configuration += keepLog ? level + ".output=" + folder.path("log") + "\n" : level + ".off=*\n";

    setVariable("MPEG4_CONFIG", folder.write("mpeg4.cfg", configuration));
    setVariable("XDG_CONFIG_HOME", folder.path());
    setVariable("SDL_VIDEODRIVER", "dummy");
    setVariable("SDL_AUDIODRIVER", "dummy");
    for (const char* name : {"http_proxy", "no_proxy", "DISPLAY"})
        setVariable(name, std::nullopt);
}

std::string readLog(size_t from)
{
    // From the position on only: the log of a whole test program grows to megabytes, which a test that
    // counts its allocations would otherwise count too.
    std::ifstream file(privateFolder().path("log"), std::ios::binary | std::ios::ate);
    // The file is opened at its end, so the position is its size. A missing file counts as empty.
    const std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : 0;
    if (size <= static_cast<std::streamoff>(from) || !file.seekg(static_cast<std::streamoff>(from)))
        return {};
    std::string text(static_cast<size_t>(size) - from, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(file.gcount()));
    return text;
}

size_t LogCapture::count(std::string_view part) const
{
    const std::string log = text();
    size_t found = 0;
    // Moving on by one also counts overlapping matches: "aa" is found twice in "aaa".
    for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1))
        ++found;
    return found;
}

std::string LogCapture::problems() const
{
    std::string kept;
    const std::string all = text();
    std::string_view log = all;
    while (!log.empty()) {
        // A last line without a newline is taken whole: for "cd" find() gives npos, the minimum is
        // 1, and end is 2.
        const size_t end = std::min(log.find('\n'), log.size() - 1) + 1;
        if (const std::string_view line = log.substr(0, end);
            line.find(" : [trace:") == std::string_view::npos)
            kept += line;
        log.remove_prefix(end);
    }
    return kept;
}

ScopedConfig::ScopedConfig(std::string key, const std::string& value)
    : m_key(std::move(key)), m_previous(OS_getConfig(m_key))
{
    if (!OS_setConfig(m_key, value.c_str()))
        throw std::runtime_error("no room for the key " + m_key);
}

ScopedConfig::~ScopedConfig()
{
    // The result is dropped, as a destructor must not throw.
    std::ignore = OS_setConfig(m_key, m_previous);
}

ScopedVariable::ScopedVariable(std::string name, const std::optional<std::string>& value)
    : m_name(std::move(name))
{
    // Copied at once, since setting the variable may invalidate the pointer. If it was unset,
    // m_previous stays empty and the destructor unsets it again.
    if (const char* previous = std::getenv(m_name.c_str()))
        m_previous = previous;
    setVariable(m_name, value);
}

ScopedVariable::~ScopedVariable()
{
    setVariable(m_name, m_previous);
}

std::string cookieDate(time_t seconds, const char* format)
{
    std::tm fields{};
    gmtime_r(&seconds, &fields);
    std::string text(64, '\0');
    // strftime returns 0 if the date does not fit into 64 characters, which leaves an empty text.
    text.resize(std::strftime(text.data(), text.size(), format, &fields));
    return text;
}

std::vector<std::string> printedLines(std::string_view log)
{
    constexpr std::string_view kMark = "[warning:javascript] ";
    std::vector<std::string> lines;
    for (size_t at = log.find(kMark); at != std::string_view::npos; at = log.find(kMark, at)) {
        at += kMark.size();
        // Cutting at the last " (" keeps brackets in the printed text: "f (x) (Tue ...)" gives "f
        // (x)".
        const std::string_view line = log.substr(at, log.find('\n', at) - at);
        // What follows the text is the time: " (Tue Dec 29 11:13:53 2026)".
        lines.emplace_back(line.substr(0, line.rfind(" (")));
    }
    return lines;
}
