#include "host/LibraryLog.h"

#include "host/Failure.h"
#include "host/Options.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace {

/// Lines of the host's own: a flush, and the end. No line of the library begins with a control character.
constexpr char kFlushMark = '\x01';
constexpr char kEndMark = '\x02';

/// Room for a burst of lines while standard error is slow, so that no thread of the library waits.
constexpr int kPipeBytes = 1 << 20;

constexpr std::string_view kParserSource = "SG_Parser.cpp(";

/// The text decoder's line for a scene of which nothing could be read.
constexpr std::string_view kNoSceneSource = "ML_WRLDecoder.cpp(";
constexpr std::string_view kNoSceneText = "] no node or command could be read from the text of the scene (";

/// The scene root's line for a presentation that has no scene at all.
constexpr std::string_view kSceneless = "AV_Scene.cpp(";
/// The MP4 session's line for a file that was cut short while it played.
constexpr std::string_view kCutShortSource = "DL_MP4Session.cpp(";

/// The scene graph's line for nodes that have filled the memory that the scenes may take.
constexpr std::string_view kFullSceneSource = "SG_Reservation.cpp(";
constexpr std::string_view kFullSceneText = "] The nodes take ";
constexpr std::string_view kFullSceneKey = " MB, as much as scene.maxMemory allows";

/// A Script's own words: what it prints, and its errors and warnings.
constexpr std::string_view kPrintMark = ") : [warning:javascript] ";
constexpr std::string_view kScriptErrorMark = " : [error:script] ";
constexpr std::string_view kScriptWarningMark = " : [warning:script] ";

/// The categories whose warnings are an author's to see: a Script's print and the reasons of its failing
/// calls, and a TimeSensor's word on a cycleInterval that it cannot take.
constexpr std::array<std::string_view, 3> kAuthorsWarnings = {"javascript", "script", "TimeSensor"};

/// The message of a line of the log, without where it was logged and the time that ends it.
std::string_view messageOf(std::string_view line, std::string_view mark)
{
    const size_t start = line.find(mark);
    std::string_view message = line.substr(start == std::string_view::npos ? 0 : start + mark.size());
    if (const size_t time = message.rfind(" ("); time != std::string_view::npos && message.ends_with(')'))
        message = message.substr(0, time);
    return message;
}

bool writeAll(int descriptor, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = write(descriptor, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

} // namespace

LibraryLog::LibraryLog(std::string_view source) : m_source(shownSource(source))
{
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0)
        throw Failure("cannot make a pipe for the player's messages");
    m_readEnd = ends[0];
    m_writeEnd = ends[1];
    std::ignore = fcntl(m_writeEnd, F_SETPIPE_SZ, kPipeBytes); // the default is big enough too
    m_reader = std::thread([this] { readLines(); });
}

LibraryLog::~LibraryLog()
{
    if (mark(kEndMark)) {
        m_reader.join();
        sayRepeats();
    } else {
        m_reader.detach();
    }
    // The ends stay open: a thread of the library that logs while the process ends must not meet a closed
    // pipe.
}

void LibraryLog::setSource(std::string_view source)
{
    std::string shown = shownSource(source);
    const std::scoped_lock lock(m_mutex);
    m_source = std::move(shown);
}

std::string LibraryLog::configurationLines(bool allLevels)
{
    m_showsEveryLine = allLevels;
    const std::string output = "/proc/self/fd/" + std::to_string(m_writeEnd) + "\n";
    std::string lines = "error.output=" + output;
    lines += "warning.output=" + output;
    if (allLevels) // in one stream, the lines keep their order
        return lines + "trace.output=" + output + "info.output=" + output;
    for (const std::string_view category : kAuthorsWarnings)
        lines.append("warning.on=* ").append(category) += "\n";
    return lines + "warning.off=*\n";
}

void LibraryLog::flush()
{
    std::unique_lock lock(m_mutex);
    const uint64_t mark = ++m_marksSent;
    lock.unlock();
    if (!this->mark(kFlushMark))
        return;
    lock.lock();
    m_flushed.wait(lock, [&] { return m_marksSeen >= mark; });
}

bool LibraryLog::mark(char kind)
{
    const std::array<char, 2> line = {kind, '\n'};
    return writeAll(m_writeEnd, {line.data(), line.size()});
}

void LibraryLog::readLines()
{
    std::string pending;
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t count = read(m_readEnd, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        pending.append(buffer.data(), static_cast<size_t>(count));
        size_t start = 0;
        for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
            const std::string line = pending.substr(start, end - start);
            start = end + 1;
            if (line.size() == 1 && line.front() == kEndMark)
                return;
            if (line.size() == 1 && line.front() == kFlushMark) {
                const std::scoped_lock lock(m_mutex);
                ++m_marksSeen;
                m_flushed.notify_all();
                continue;
            }
            if (line.starts_with(kNoSceneSource) && line.find(kNoSceneText) != std::string::npos) {
                m_readNoScene = true;
                continue;
            }
            if (line.starts_with(kSceneless)) {
                if (std::string reason = findScenelessReason(line); !reason.empty()) {
                    const std::scoped_lock lock(m_mutex);
                    m_scenelessReason = std::move(reason);
                    continue;
                }
            }
            if (line.starts_with(kCutShortSource)) {
                if (std::string reason = findCutShortReason(line); !reason.empty()) {
                    const std::scoped_lock lock(m_mutex);
                    m_cutShortReason = std::move(reason);
                    continue;
                }
            }
            if (auto megabytes = findFullScene(line)) {
                const std::scoped_lock lock(m_mutex);
                m_fullSceneMegabytes = std::move(*megabytes);
                continue;
            }
            if (const auto stream = findUndecodableStream(line)) {
                const std::scoped_lock lock(m_mutex);
                constexpr size_t kMostStreams = 1000; // of a presentation that names ever new ones
                if (m_undecodableSeen.size() < kMostStreams
                    && std::ranges::find(m_undecodableSeen, *stream) == m_undecodableSeen.end()) {
                    m_undecodableSeen.push_back(*stream);
                    m_undecodable.push_back(*stream);
                }
                continue;
            }
            std::unique_lock lock(m_mutex);
            const std::string source = m_source;
            lock.unlock();
            if (const auto said = m_showsEveryLine ? std::nullopt : sayForScript(line, source)) {
                if (!said->empty())
                    std::ignore = writeAll(STDERR_FILENO, *said + "\n");
                continue;
            }
            std::ignore = writeAll(STDERR_FILENO, rewrite(line, source) + "\n");
        }
        pending.erase(0, start);
    }
}

std::string LibraryLog::getFullSceneMegabytes()
{
    const std::scoped_lock lock(m_mutex);
    return m_fullSceneMegabytes;
}

std::optional<std::string> LibraryLog::findFullScene(const std::string& line)
{
    if (!line.starts_with(kFullSceneSource))
        return std::nullopt;
    const size_t text = line.find(kFullSceneText);
    const size_t key = line.find(kFullSceneKey);
    if (text == std::string::npos || key == std::string::npos || key < text)
        return std::nullopt;
    const size_t start = text + kFullSceneText.size();
    std::string megabytes = line.substr(start, key - start);
    char* end = nullptr;
    const double value = std::strtod(megabytes.c_str(), &end);
    if (megabytes.empty() || end != megabytes.c_str() + megabytes.size() || !(value >= 0))
        return std::nullopt;
    return megabytes;
}

/// What a Script prints, as it prints it; and its errors in the words of the parser's, once each, as a Script
/// that fails at every frame would fill the terminal. Nothing for a line that is neither.
std::optional<std::string> LibraryLog::sayForScript(const std::string& line, const std::string& source)
{
    if (line.find(kPrintMark) != std::string::npos)
        return std::string(messageOf(line, kPrintMark));
    const bool isError = line.find(kScriptErrorMark) != std::string::npos;
    if (!isError && line.find(kScriptWarningMark) == std::string::npos)
        return std::nullopt;
    const std::string said = placeScriptMessage(
        std::string(messageOf(line, isError ? kScriptErrorMark : kScriptWarningMark)), source);
    constexpr size_t kMostRepeats = 1000; // of a Script that makes ever new messages
    const auto known = std::ranges::find(m_repeats, said, &Repeat::line);
    if (known != m_repeats.end()) {
        ++known->count;
        return std::string();
    }
    if (m_repeats.size() < kMostRepeats)
        m_repeats.push_back({said, 1});
    return said;
}

namespace {

/// An inlined file is named by its full path: within the working folder, the path from there is enough.
std::string shortPath(const std::string& path)
{
    if (!path.starts_with('/'))
        return path;
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    if (error)
        return path;
    const std::filesystem::path relative =
        std::filesystem::path(path).lexically_normal().lexically_relative(folder);
    return relative.empty() || *relative.begin() == ".." ? path : relative.string();
}

} // namespace

std::string LibraryLog::placeScriptMessage(const std::string& message, const std::string& source)
{
    // Script S, mover.js, line 3: error=ReferenceError: x is not defined, lineNumber=3, line=
    // The place names the Script, and a url or a file when the lines are not the scene's. A Script of an
    // inlined scene names that scene's file: "Script S, in /scenes/part.wrl, line 3: ...".
    static const std::regex kPlaced(
        R"(^(Script [^,:]*)(?:, in ([^,:]+))?((?:, (?!line \d)[^,:]+)?)(?:, line (\d+))?: (.*)$)");
    static const std::regex kReport(R"(^error=(.*), lineNumber=(\d+), line=(.*)$)");
    std::smatch parts;
    if (!std::regex_match(message, parts, kPlaced))
        return source + ": " + message;
    const std::string name = parts[1];
    const std::string scene = parts[2].matched ? shortPath(parts[2].str()) : source;
    const std::string other = parts[3].matched ? parts[3].str() : std::string();
    std::string line = parts[4];
    std::string said = parts[5];
    if (std::smatch report; std::regex_match(said, report, kReport)) {
        line = report[2];
        said = report[1].str() + (report[3].length() > 0 ? ": " + report[3].str() : std::string());
    }
    // A url's code without a known place in the scene keeps its own lines, which go with the url's number.
    if (other.starts_with(", url "))
        return scene + ": " + name + other + (line.empty() ? "" : ", line " + line) + ": " + said;
    std::string file = scene;
    if (!other.empty()) {
        // A script file lies beside its scene.
        const std::filesystem::path path(other.substr(2));
        file =
            path.is_absolute() ? path.string() : (std::filesystem::path(scene).parent_path() / path).string();
    }
    return file + (line.empty() ? "" : ":" + line) + ": " + name + ": " + said;
}

void LibraryLog::sayRepeats() const
{
    for (const auto& [line, count] : m_repeats)
        if (count > 1)
            std::ignore = writeAll(STDERR_FILENO, line + " (" + std::to_string(count) + " times in all)\n");
}

std::vector<UndecodableStream> LibraryLog::takeUndecodableStreams()
{
    const std::scoped_lock lock(m_mutex);
    return std::exchange(m_undecodable, {});
}

std::string LibraryLog::takeScenelessReason()
{
    const std::scoped_lock lock(m_mutex);
    return std::exchange(m_scenelessReason, {});
}

std::string LibraryLog::takeCutShortReason()
{
    const std::scoped_lock lock(m_mutex);
    return std::exchange(m_cutShortReason, {});
}

std::string LibraryLog::findCutShortReason(const std::string& line)
{
    // DL_MP4Session.cpp(123) : [error:?] /a/b.mp4 was cut short while it played: what it held up to 2.000 s
    // has played (Tue Dec ...)
    static const std::regex kReason(R"(^[^\]]*\] .* (was cut short while it played: .*?)(?: \([^()]*\))?$)");
    std::smatch parts;
    return std::regex_match(line, parts, kReason) ? "the file " + parts[1].str() : std::string();
}

std::string LibraryLog::findScenelessReason(const std::string& line)
{
    // AV_Scene.cpp(61) : [error:scene] the presentation has no scene: its stream of type 4 ...
    static const std::regex kReason(R"(^[^\]]*\] (the presentation has no scene: .*?)(?: \([^()]*\))?$)");
    std::smatch parts;
    return std::regex_match(line, parts, kReason) ? parts[1].str() : std::string();
}

std::string LibraryLog::rewrite(const std::string& line, const std::string& source)
{
    // SG_Parser.cpp(259) : [error:TextParser] syntax error line 3 : invalid node name 'Circel' (Tue Dec ...)
    static const std::regex kParserLine(
        R"(^SG_Parser\.cpp\(\d+\) : \[error:[^\]]*\] (.*?)(?: \([^()]*\))?$)");
    // A line of an included file is "3 of part.wrl".
    static const std::regex kPlaced(
        R"(^(?:[^:]*: ?)?(?:syntax |route )?error line (\d+)(?: of (.+?))? : (.*)$)");
    static const std::regex kLine(R"(\bline (\d+)(?: of (\S+?))?(?=[\s,.:]|$))");
    if (!line.starts_with(kParserSource))
        return line;
    std::smatch parts;
    if (!std::regex_match(line, parts, kParserLine))
        return line;
    const std::string message = parts[1];
    const auto fileOf = [&](const std::ssub_match& file) {
        return file.matched ? shortPath(file.str()) : source;
    };
    if (std::regex_match(message, parts, kPlaced))
        return fileOf(parts[2]) + ":" + parts[1].str() + ": " + parts[3].str();
    if (std::regex_search(message, parts, kLine))
        return fileOf(parts[2]) + ":" + parts[1].str() + ": " + message;
    return source + ": " + message;
}
