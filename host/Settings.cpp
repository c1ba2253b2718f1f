/*
 * Decides whether a key and value given with --set may be used. check finds the key in a constant
 * table, then tests the value in stages: line breaks first, then the form that the key's kind asks
 * for, and for log outputs the file system. The first stage that fails throws UsageError, so a
 * return means that the whole pair was accepted. isProperty uses the same lookup to tell the two
 * groups of keys apart. Nothing is stored between calls, so their order does not matter.
 */
#include "host/Settings.h"
#include "host/Documents.h"

#include "host/Failure.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

// The switch in complaint gives each kind its rule. A kind added here needs a case there, or the
// final return accepts every value for it.
enum class Kind {
    kFlag,   ///< true or false, without regard to case
    kNumber, ///< a decimal number that is not negative
    kText,   ///< anything
    kOutput, ///< where a level of the log goes: a file that can be written, or a stream named below
    kProtocol,
    kTransport,
};

struct Key {
    std::string_view name; ///< one that ends in "." takes a decimal number after it
    Kind kind;
    // Entries that leave this out are lines of the configuration file, so a new player property
    // has to say true.
    bool isProperty = false;
};

// The table has static storage, so the pointers that find returns into it stay valid.
// "network.reliable" and "network.reliable." are separate entries: the first matches only itself,
// the second only names with digits after the dot, so their order is free.
constexpr auto kKeys = std::to_array<Key>({
    {"path", Kind::kText},
    {"classpath", Kind::kText},
    {"trace.on", Kind::kText},
    {"trace.off", Kind::kText},
    {"trace.output", Kind::kOutput},
    {"warning.on", Kind::kText},
    {"warning.off", Kind::kText},
    {"warning.output", Kind::kOutput},
    {"error.on", Kind::kText},
    {"error.off", Kind::kText},
    {"error.output", Kind::kOutput},
    {"info.on", Kind::kText},
    {"info.off", Kind::kText},
    {"info.output", Kind::kOutput},
    {"log.max", Kind::kNumber},
    {"fonts.path", Kind::kText},
    {"qtsound.latency", Kind::kNumber},
    {"dump.output", Kind::kText},
    {"oddump.output", Kind::kText},
    {"mp4.debug", Kind::kFlag},
    {"updatedump.output", Kind::kText},
    {"presenter.pureAudioVideo", Kind::kFlag},
    {"presenter.onlyFirstUpdate", Kind::kFlag},
    {"scenedump.output", Kind::kText},
    {"inlinedump.output", Kind::kText},
    {"wrldump.output", Kind::kText},
    {"panel.text", Kind::kText},
    {"panel.debug", Kind::kText},
    {"magic", Kind::kFlag},
    {"network.autoUpdate.host", Kind::kText},
    {"network.prebuffer", Kind::kFlag},
    {"network.rebufferDelay", Kind::kNumber},
    {"network.reliable", Kind::kFlag},
    {"network.reliable.", Kind::kFlag},
    {"network.rtcpSynchro", Kind::kFlag},
    {"network.dropPacketPercentage", Kind::kNumber},
    {"network.reorderPacketPercentage", Kind::kNumber},
    {"network.transport", Kind::kTransport},
    {"network.rebuffer", Kind::kFlag},
    {"isma.ignoreCompliance", Kind::kFlag},
    {"packetdump.output", Kind::kText},
    {"media.autoSkip", Kind::kFlag},
    {"media.alwaysSkipToRAP", Kind::kFlag},
    {"media.threadedDecoder", Kind::kFlag},
    {"media.debugger", Kind::kFlag},
    {"mpegj.onlyFirstUpdate", Kind::kFlag},
    {"media.syncAll", Kind::kFlag},
    {"network.maxJitter", Kind::kNumber},
    {"overlay.on", Kind::kText},
    {"media.maxPictureFile", Kind::kNumber},
    {"media.maxSceneFile", Kind::kNumber},
    {"media.maxDescriptionFile", Kind::kNumber},
    {"scene.maxMemory", Kind::kNumber},
    {"script.callTime", Kind::kNumber},
    {"script.frameTime", Kind::kNumber},
    {"script.maxMemory", Kind::kNumber},
    {"script.maxText", Kind::kNumber},
    {"script.maxRoutes", Kind::kNumber},
    {"network.bufferSize", Kind::kNumber, true},
    {"network.silenceTimeout", Kind::kNumber, true},
    {"network.protocol", Kind::kProtocol, true},
    {"network.rtspProxy.enabled", Kind::kFlag, true},
    {"network.rtspProxy.host", Kind::kText, true},
    {"network.rtspProxy.port", Kind::kNumber, true},
    {"network.rtspProxy.exceptions", Kind::kText, true},
    {"network.httpProxy.enabled", Kind::kFlag, true},
    {"network.httpProxy.host", Kind::kText, true},
    {"network.httpProxy.port", Kind::kNumber, true},
    {"network.httpProxy.exceptions", Kind::kText, true},
    {"network.httpProxy.useSystemPrefs", Kind::kFlag, true},
    {"network.cookies.enabled", Kind::kFlag, true},
    {"network.playerID.enabled", Kind::kFlag, true},
    {"network.autoUpdate.enabled", Kind::kFlag, true},
});

// all_of is true of an empty range, hence the separate test: without it "network.reliable." with
// no number would pass. The characters are taken as unsigned because isdigit is undefined for
// negative values.
bool isDecimal(std::string_view text)
{
    return !text.empty() && std::ranges::all_of(text, [](unsigned char c) { return std::isdigit(c); });
}

const Key* find(std::string_view name)
{
    const auto key = std::ranges::find_if(kKeys, [&](const Key& candidate) {
        // "network.reliable.12" matches the entry "network.reliable." because "12" is left after
        // the prefix; "network.reliable.x" matches nothing.
        if (candidate.name.ends_with('.'))
            return name.starts_with(candidate.name) && isDecimal(name.substr(candidate.name.size()));
        return name == candidate.name;
    });
    return key == kKeys.end() ? nullptr : &*key;
}

// Only the first text is lowered, so the second must already be in lower case: "TRUE" equals
// "true", but "true" does not equal "TRUE".
bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == y; });
}

// from_chars takes no leading space or plus sign and ignores the locale. Comparing the end refuses
// "5ms", isfinite refuses "inf" and "nan", and signbit refuses "-0" as well as "-1". "1e3" passes,
// while "1e999" is out of range and fails.
bool isNumber(std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.begin(), text.end(), value);
    return error == std::errc() && end == text.end() && std::isfinite(value) && !std::signbit(value);
}

/// Whether the log can write to the file, which it would otherwise lose every line for without a word.
std::string unwritableBecause(const std::string& value)
{
    constexpr std::array<std::string_view, 4> kStreams = {"stderr", "stdout", "console", "both"};
    if (std::ranges::find(kStreams, value) != kStreams.end())
        return {};
    const std::filesystem::path file(value);
    std::error_code error;
    // With an error code these calls do not throw. A path that cannot be examined counts as
    // absent, and its folder is tested instead.
    const bool isThere = std::filesystem::exists(file, error);
    if (isThere && std::filesystem::is_directory(file, error))
        return "it is a folder";
    // A bare name such as "trace.log" has no parent path, so the current folder stands in for it.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    // An existing file must itself be writable; for a new one the folder must be, since the file
    // has yet to be created there. errno is read at once, before another call can change it.
    if (access(isThere ? file.c_str() : folder.c_str(), W_OK) != 0)
        return std::strerror(errno);
    return {};
}

/// What a value of the kind must be, or nothing when it is one.
std::string_view complaint(Kind kind, std::string_view value)
{
    switch (kind) {
    case Kind::kFlag:
        return equalsIgnoreCase(value, "true") || equalsIgnoreCase(value, "false") ? "" : "true or false";
    case Kind::kNumber: return isNumber(value) ? "" : "a number that is not negative";
    case Kind::kText:
    // An output passes here because its test needs the file system and has a reason of its own to
    // report; check makes it afterwards.
    case Kind::kOutput: return "";
    case Kind::kProtocol:
        return value == "udp" || value == "tcp" || value == "http" ? "" : "udp, tcp or http";
    case Kind::kTransport: return value == "tcp" ? "" : "tcp";
    }
    return "";
}

} // namespace

namespace Settings {

void check(const std::string& key, const std::string& value)
{
    const Key* known = find(key);
    if (!known)
        throw UsageError("--set " + key + ": no such setting; " + documentPath("configuration.md")
                         + " lists them");
    // kText accepts anything, so this is the one place that keeps a line break out. In the
    // configuration file, the rest of such a value would become a line of its own.
    if (value.find_first_of("\r\n") != std::string::npos)
        throw UsageError("--set " + key + " takes one line");
    if (const std::string_view expected = complaint(known->kind, value); !expected.empty())
        throw UsageError("--set " + key + " needs " + std::string(expected) + ", not \"" + value + "\"");
    if (known->kind == Kind::kOutput) {
        if (const std::string reason = unwritableBecause(value); !reason.empty())
            throw UsageError("--set " + key + ": cannot write " + value + ": " + reason
                             + "; name a file in a folder that exists, or stderr");
    }
}

bool isProperty(const std::string& key)
{
    const Key* known = find(key);
    // An unknown key gives false rather than an exception; only check reports it.
    return known && known->isProperty;
}

} // namespace Settings
