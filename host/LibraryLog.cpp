#include "host/LibraryLog.h"

#include "host/Failure.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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

/// The scene graph's line for nodes that have filled the memory that the scenes may take.
constexpr std::string_view kFullSceneSource = "SG_Reservation.cpp(";
constexpr std::string_view kFullSceneText = "] The nodes take ";
constexpr std::string_view kFullSceneKey = " MB, as much as scene.maxMemory allows";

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

LibraryLog::LibraryLog(std::string source) : m_source(std::move(source))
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
    if (mark(kEndMark))
        m_reader.join();
    else
        m_reader.detach();
    // The ends stay open: a thread of the library that logs while the process ends must not meet a closed
    // pipe.
}

void LibraryLog::setSource(std::string source)
{
    const std::scoped_lock lock(m_mutex);
    m_source = std::move(source);
}

std::string LibraryLog::configurationLines(bool allLevels) const
{
    const std::string output = "/proc/self/fd/" + std::to_string(m_writeEnd) + "\n";
    std::string lines = "error.output=" + output;
    if (allLevels) // in one stream, the lines keep their order
        lines += "trace.output=" + output + "warning.output=" + output + "info.output=" + output;
    return lines;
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
            if (const auto megabytes = findFullScene(line)) {
                m_fullSceneMegabytes = std::max(*megabytes, 1L);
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
            std::ignore = writeAll(STDERR_FILENO, rewrite(line, source) + "\n");
        }
        pending.erase(0, start);
    }
}

std::optional<long> LibraryLog::findFullScene(const std::string& line)
{
    if (!line.starts_with(kFullSceneSource))
        return std::nullopt;
    const size_t text = line.find(kFullSceneText);
    const size_t key = line.find(kFullSceneKey);
    if (text == std::string::npos || key == std::string::npos || key < text)
        return std::nullopt;
    const size_t start = text + kFullSceneText.size();
    try {
        return std::stol(line.substr(start, key - start));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<UndecodableStream> LibraryLog::takeUndecodableStreams()
{
    const std::scoped_lock lock(m_mutex);
    return std::exchange(m_undecodable, {});
}

std::string LibraryLog::rewrite(const std::string& line, const std::string& source)
{
    // SG_Parser.cpp(259) : [error:TextParser] syntax error line 3 : invalid node name 'Circel' (Tue Dec ...)
    static const std::regex kParserLine(
        R"(^SG_Parser\.cpp\(\d+\) : \[error:[^\]]*\] (.*?)(?: \([^()]*\))?$)");
    static const std::regex kPlaced(R"(^(?:[^:]*: ?)?(?:syntax |route )?error line (\d+) : (.*)$)");
    static const std::regex kLine(R"(\bline (\d+)\b)");
    if (!line.starts_with(kParserSource))
        return line;
    std::smatch parts;
    if (!std::regex_match(line, parts, kParserLine))
        return line;
    const std::string message = parts[1];
    if (std::regex_match(message, parts, kPlaced))
        return source + ":" + parts[1].str() + ": " + parts[2].str();
    if (std::regex_search(message, parts, kLine))
        return source + ":" + parts[1].str() + ": " + message;
    return source + ": " + message;
}
