/*
 * Keeps settings as text in one map and converts them to and from numbers and booleans on the way
 * in and out. The setters all end in setString, and the typed getters rest on getString, whose
 * null for an absent key selects the fallback. Lines loaded from a file go through setString too,
 * so they override settings already present.
 */
#include "general/util/UT_Properties.h"

#include "general/os/OS_Config.h"
#include "general/os/OS_File.h"
#include "general/util/UT_OutputBuffer.h"
#include "general/util/UT_TextScanner.h"

bool UT_Properties::Key::operator==(const Key& other) const
{
    return OS_equalsIgnoreCase(text, other.text);
}

void UT_Properties::setString(std::string_view key, std::string_view value)
{
    // Either view may point into the entry that is about to go.
    Key keyCopy{std::string(key)};
    std::string valueCopy(value);
    // Removing first leaves one entry per key, whatever its case, and renews its place and
    // spelling: setting "A", "b" and then "a" leaves "b", "a".
    m_map.remove(keyCopy);
    m_map.add(std::move(keyCopy), std::move(valueCopy));
}

void UT_Properties::setInteger(std::string_view key, int32_t value)
{
    setString(key, std::to_string(value));
}

void UT_Properties::setBoolean(std::string_view key, bool value)
{
    setString(key, value ? "true" : "false");
}

void UT_Properties::setDouble(std::string_view key, double value)
{
    // The longest result has 20 characters: a sign, ten digits, the point and eight decimals. It
    // fits the 64-byte inline block, so no growth can fail here.
    UT_GrowableOutputBuffer out;
    out.appendDouble(value);
    setString(key, out.text());
}

bool UT_Properties::remove(std::string_view key)
{
    return m_map.remove({std::string(key)}).has_value();
}

const char* UT_Properties::getString(std::string_view key, const char* fallback) const
{
    const std::string* value = m_map.find({std::string(key)});
    return value ? value->c_str() : fallback;
}

int32_t UT_Properties::getInteger(std::string_view key, int32_t fallback) const
{
    const char* value = getString(key);
    return value ? UT_TextScanner(value).readSigned() : fallback;
}

bool UT_Properties::getBoolean(std::string_view key, bool fallback) const
{
    // A present value other than "true", such as "1" or "yes", gives false and not the fallback.
    return has(key) ? valueEquals(key, "true") : fallback;
}

double UT_Properties::getDouble(std::string_view key, double fallback) const
{
    const char* value = getString(key);
    return value ? UT_TextScanner(value).readNumber() : fallback;
}

bool UT_Properties::valueEquals(std::string_view key, std::string_view text) const
{
    const char* value = getString(key);
    return value && OS_equalsIgnoreCase(value, text);
}

std::optional<UT_Properties::Entry> UT_Properties::getEntry(size_t index) const
{
    if (index >= m_map.size())
        return std::nullopt;
    const auto& [key, value] = m_map.getAt(index);
    return Entry{key.text, value};
}

OS_Status UT_Properties::load(const std::string& path)
{
    std::string text;
    if (OS_readFile(path, text) != kOk)
        return kIoError;
    // The views point into text, which must outlive the loop. A key repeated in the file ends with
    // its last value.
    for (std::string_view rest = text; !rest.empty();) {
        const std::string_view line = OS_takeField(rest, '\n');
        if (line.starts_with('#'))
            continue;
        const auto [key, value] = OS_splitSetting(line);
        setString(key, value);
    }
    return kOk;
}
