#pragma once

#include "tests/support/Files.h"

#include <chrono>
#include <functional>
#include <string>

struct CommandResult {
    int exitStatus = 0;     ///< 128 plus the signal when one ended it
    std::string output;     ///< standard output; add "2>&1" for standard error too
    double cpuSeconds = 0;  ///< user and system time, with that of its children
    long peakKilobytes = 0; ///< of the command alone when it comes from runCommand
};

/// A shell command running in the background, in a process group that is killed with this object.
class Process {
public:
    explicit Process(const std::string& command);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    /// The next line of its standard output without the line feed; throws when none comes in time.
    std::string readLine(std::chrono::milliseconds limit = std::chrono::seconds(60));

    void sendSignal(int signal) const;

    /// Waits for its end and collects the rest of its output.
    CommandResult wait();

    /// The user and system time that it has used so far, in all its threads; that of the shell, unless the
    /// command begins with "exec". Unlike the wall clock, this does not grow with the load of the machine.
    [[nodiscard]] double cpuSeconds() const;

    /// That of the shell, and so of the command itself when that begins with "exec".
    [[nodiscard]] int id() const { return m_id; }

private:
    bool readMore();

    int m_id = -1;
    int m_pipe = -1;
    std::string m_output;
};

/// Runs a shell command to its end.
CommandResult runCommand(const std::string& command);

/// Runs ffmpeg quietly and returns its standard output; throws when it fails.
Bytes ffmpeg(const std::string& arguments);

/// Polls the condition until it holds; false when the time runs out first.
[[nodiscard]] bool waitUntil(const std::function<bool()>& condition,
                             std::chrono::milliseconds limit = std::chrono::seconds(60));
