/*
 * Turns configuration entries into an ordered list of rules and one output for each level, then
 * answers the log's questions from them. A source is reduced to its base name before it is
 * compared, and a line that no rule matches is let through. Nothing here locks, so the entries
 * must be applied before threads start to ask.
 */
#include "general/os/OS_LogSettings.h"

#include "general/os/OS_Text.h"

#include <algorithm>

namespace {

constexpr size_t kMaxRules = 16;
constexpr size_t kMaxText = 255;

// A star counts only at the end: "OS_*" matches "os_file", and "*" alone matches everything.
bool matches(std::string_view pattern, std::string_view name)
{
    if (pattern.ends_with('*'))
        return OS_startsWithIgnoreCase(name, pattern.substr(0, pattern.size() - 1));
    return OS_equalsIgnoreCase(name, pattern);
}

// "general/os/OS_File.cpp" gives "OS_File". Cutting at the first dot fits addRule, whose file part
// cannot contain one. Without a slash, npos + 1 is 0 and nothing is removed.
std::string_view baseName(std::string_view path)
{
    path.remove_prefix(path.find_last_of("/\\") + 1);
    return path.substr(0, path.find('.'));
}

} // namespace

bool OS_LogSettings::apply(std::string_view key, std::string_view value)
{
    // The value counts kilobytes: "100" gives 102400 bytes.
    if (OS_equalsIgnoreCase(key, "log.max"))
        m_fileLimit = OS_parseInteger(value) * kKilobyte;

    const std::string_view levelName = OS_takeField(key, '.');
    for (uint32_t number = 0; number < m_outputs.size(); ++number) {
        const OS_LogLevel level{number};
        if (levelName != OS_logLevelName(level))
            continue;
        if (key == "on" || key == "off")
            return addRule(level, value, key == "on");
        if (key == "output")
            return setOutput(level, value);
    }
    return true;
}

bool OS_LogSettings::addRule(OS_LogLevel level, std::string_view value, bool on)
{
    // "net*.alloc" gives the file "net*" and the category "alloc"; "net*" alone covers every
    // category.
    const size_t split = value.find_first_of(" .");
    const std::string_view file = value.substr(0, split);
    const std::string_view category =
        split == std::string_view::npos ? "*" : OS_trim(value.substr(split + 1), " ");
    if (m_rules.size() == kMaxRules || file.size() > kMaxText || category.size() > kMaxText)
        return false;
    m_rules.push_back({level, std::string(file), std::string(category), on});
    return true;
}

bool OS_LogSettings::setOutput(OS_LogLevel level, std::string_view value)
{
    if (value.size() > kMaxText)
        return false;
    m_outputs[static_cast<size_t>(level)] = value;
    return true;
}

bool OS_LogSettings::isEnabled(OS_LogLevel level, std::string_view category, std::string_view file) const
{
    // Order matters: "OS_File" on, followed by "*" off, silences a level except for that file;
    // reversed, the second rule would never be reached.
    const auto rule = std::ranges::find_if(m_rules, [&](const Rule& candidate) {
        return candidate.level == level && matches(candidate.category, category)
               && matches(candidate.file, baseName(file));
    });
    return rule == m_rules.end() || rule->on;
}

const std::string& OS_LogSettings::getOutput(OS_LogLevel level) const
{
    // The remainder keeps a level outside the enumeration within the array: 5 reads entry 1.
    return m_outputs[static_cast<size_t>(level) % m_outputs.size()];
}
