#pragma once

#include "host/DecoderAdvice.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

/// Carries the lines that the library logs to standard error through a pipe, so that the host says them in
/// its own words: a message of the text parser becomes "FILE:LINE: TEXT", as compilers give theirs; any other
/// line passes as it is. One thread reads the pipe; the main thread makes, flushes and ends it.
class LibraryLog {
public:
    /// The file that the parser's lines name.
    explicit LibraryLog(std::string_view source);
    ~LibraryLog();
    LibraryLog(const LibraryLog&) = delete;
    LibraryLog& operator=(const LibraryLog&) = delete;

    /// The configuration lines that send the library's lines of these levels here.
    /// The lines of the other levels are written as they come; without them, a Script's print and errors are
    /// the author's, and written in the author's words.
    [[nodiscard]] std::string configurationLines(bool allLevels);

    /// The file that the parser's lines name from now on.
    void setSource(std::string_view source);

    /// Returns once every line that was logged before the call is written.
    void flush();

    /// Whether the library has said that a scene's text held nothing that it could read; that line is the
    /// host's to explain, and not written.
    [[nodiscard]] bool hasReadNoScene() const { return m_readNoScene; }

    /// The megabytes at which the library has said that the nodes filled the memory of the scenes, as it
    /// wrote them, or empty; that line is the host's to explain, and not written.
    [[nodiscard]] std::string getFullSceneMegabytes();

    /// The streams that the library has left out for want of a decoder since the last call, each once. The
    /// library's lines that say so are the host's to explain, and not written.
    [[nodiscard]] std::vector<UndecodableStream> takeUndecodableStreams();

    /// Why the library has refused a presentation that has no scene, as it said last, and then empty until
    /// it says so again. The line is the host's to show as its advice, and not written.
    [[nodiscard]] std::string takeScenelessReason();

    /// What the library has said of a file that was cut short while it played, as it said last, and then
    /// empty until it says so again. The line is the host's to show as its advice, and not written.
    [[nodiscard]] std::string takeCutShortReason();

    /// The reason in the scene root's line for a presentation without a scene, or empty for any other line.
    [[nodiscard]] static std::string findScenelessReason(const std::string& line);
    /// What the MP4 session's line says of a file that was cut short while it played, or empty for any other
    /// line.
    [[nodiscard]] static std::string findCutShortReason(const std::string& line);
    /// The megabytes of the scene graph's line that the nodes have filled the memory of the scenes, a number
    /// as the line writes it.
    [[nodiscard]] static std::optional<std::string> findFullScene(const std::string& line);

    /// The parser's line in the host's words, or the line as it is.
    [[nodiscard]] static std::string rewrite(const std::string& line, const std::string& source);
    /// A Script's error or warning as "file:line: Script S: message", the form of the parser's errors; the
    /// line is the scene's, or a script file's.
    [[nodiscard]] static std::string placeScriptMessage(const std::string& message,
                                                        const std::string& source);

private:
    struct Repeat {
        std::string line;
        uint64_t count = 0;
    };

    void readLines();
    bool mark(char kind);
    std::optional<std::string> sayForScript(const std::string& line, const std::string& source);
    void sayRepeats() const;

    std::string m_source; ///< guarded by the mutex
    int m_readEnd = -1;
    int m_writeEnd = -1;
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_flushed;
    uint64_t m_marksSent = 0;
    uint64_t m_marksSeen = 0;
    std::atomic<bool> m_readNoScene = false;
    std::string m_scenelessReason; ///< not yet taken
    std::string m_cutShortReason;  ///< not yet taken
    std::atomic<bool> m_showsEveryLine = false;
    std::string m_fullSceneMegabytes;             ///< guarded by the mutex
    std::vector<UndecodableStream> m_undecodable; ///< not yet taken
    std::vector<UndecodableStream> m_undecodableSeen;
    std::vector<Repeat> m_repeats; ///< The Scripts' errors, in order; read by the thread that reads the lines
};
