#pragma once

#include "tests/support/Files.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

/// A named pipe that a thread reads as it is written, noting when each byte came: a program that writes
/// its output there, such as SDL's disk driver or the player's frames, shows when it put out what.
class TimedPipe {
public:
    explicit TimedPipe(std::string path) : m_path(std::move(path))
    {
        ::unlink(m_path.c_str());
        if (::mkfifo(m_path.c_str(), 0600) == 0)
            m_reader = std::thread([this] { readAll(); });
    }

    ~TimedPipe() { finish(); }

    TimedPipe(const TimedPipe&) = delete;
    TimedPipe& operator=(const TimedPipe&) = delete;

    [[nodiscard]] const std::string& path() const { return m_path; }

    /// Everything written, once the writer has ended.
    const Bytes& bytes()
    {
        finish();
        return m_bytes;
    }

    /// The seconds of the steady clock at which the byte at `offset` came.
    [[nodiscard]] double arrival(size_t offset) const
    {
        for (const auto& [end, time] : m_reads) {
            if (offset < end)
                return time;
        }
        return m_reads.empty() ? 0 : m_reads.back().second;
    }

    /// The latest moment at which the writer can have written the block of `blockBytes` that holds `offset`,
    /// for a writer that writes a block at a time and then waits at least `spacing` seconds, as SDL's disk
    /// driver does. A reader that a busy machine held back takes several blocks in one read, which arrival
    /// would time by the last of them.
    [[nodiscard]] double blockArrival(size_t offset, size_t blockBytes, double spacing) const
    {
        const size_t blockEnd = (offset / blockBytes + 1) * blockBytes;
        double earliest = 0;
        for (const auto& [end, time] : m_reads) {
            if (offset < end) {
                const size_t laterBlocks = end > blockEnd ? (end - blockEnd) / blockBytes : 0;
                return std::max(earliest, time - static_cast<double>(laterBlocks) * spacing);
            }
            earliest = time;
        }
        return earliest;
    }

private:
    /// A writer that never came is stood in for, so that the reader ends.
    void finish()
    {
        if (!m_reader.joinable())
            return;
        // Opening fails until the reader waits in its own open.
        for (int writer = -1; !m_done && writer < 0;
             std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
            if ((writer = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0)
                ::close(writer);
        }
        m_reader.join();
    }

    void readAll()
    {
        const int pipe = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (pipe < 0) {
            m_done = true;
            return;
        }
        uint8_t buffer[1 << 16];
        for (ssize_t count; (count = ::read(pipe, buffer, sizeof buffer)) > 0;) {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            m_bytes.insert(m_bytes.end(), buffer, buffer + count);
            m_reads.emplace_back(m_bytes.size(), std::chrono::duration<double>(now).count());
        }
        ::close(pipe);
        m_done = true;
    }

    std::string m_path;
    Bytes m_bytes;
    std::vector<std::pair<size_t, double>> m_reads; ///< The end of each read, and when it came.
    std::atomic<bool> m_done = false;
    std::thread m_reader;
};
