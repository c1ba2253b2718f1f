#pragma once

#include "tests/support/Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

/// A named pipe that a thread reads as it is written, noting when each byte came: a program that writes
/// its output there, such as SDL's disk driver or the player's frames, shows when it put out what.
///
/// The reader looks every millisecond, so each byte is timed between the last look that did not find it and
/// the read that did. On a busy machine that holds the reader back, the span widens by as much: it is the
/// measure's own resolution at that moment, and a judge that allows for it holds at any load.
class TimedPipe {
public:
    /// A moment that the reader can only bound, in seconds of the steady clock.
    struct Moment {
        double earliest = 0;
        double latest = 0;

        [[nodiscard]] double middle() const { return (earliest + latest) / 2; }
        [[nodiscard]] Moment operator+(double seconds) const
        {
            return {earliest + seconds, latest + seconds};
        }
        /// How long after `before` this came, as a span.
        [[nodiscard]] Moment since(const Moment& before) const
        {
            return {earliest - before.latest, latest - before.earliest};
        }
        /// Whether the moment can lie between `low` and `high`.
        [[nodiscard]] bool canLieWithin(double low, double high) const
        {
            return latest >= low && earliest <= high;
        }
    };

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

    /// When the byte at `offset` came: for a writer that does not hold back what it writes, when it was
    /// written.
    [[nodiscard]] Moment arrival(size_t offset) const
    {
        for (const Read& read : m_reads) {
            if (offset < read.end)
                return {read.earliest, read.latest};
        }
        return m_reads.empty() ? Moment{} : Moment{m_reads.back().earliest, m_reads.back().latest};
    }

    /// When the writer wrote the block of `blockBytes` that holds `offset`, for a writer that writes a block
    /// at a time and then waits at least `spacing` seconds, as SDL's disk driver does. Its library may hold a
    /// block back and write it with the next (the disk driver writes through stdio's buffer of 4 KiB), so a
    /// block is known to be written no sooner than the read before it only where it ends what a read found;
    /// before that, a block was written at least `spacing` after the one before it. A reader that a busy
    /// machine held back takes several blocks in one read, each `spacing` after the one before.
    [[nodiscard]] Moment blockArrival(size_t offset, size_t blockBytes, double spacing) const
    {
        const size_t block = offset / blockBytes;
        double earliest = -std::numeric_limits<double>::infinity();
        auto read = m_reads.begin();
        for (size_t each = 0; each <= block; ++each) {
            const size_t end = (each + 1) * blockBytes;
            while (read != m_reads.end() && read->end < end)
                ++read;
            earliest += spacing;
            if (read != m_reads.end() && read->end == end)
                earliest = std::max(earliest, read->earliest);
        }
        const size_t start = block * blockBytes;
        for (const Read& each : m_reads) {
            if (start < each.end) {
                const size_t blockEnd = start + blockBytes;
                const size_t laterBlocks = each.end > blockEnd ? (each.end - blockEnd) / blockBytes : 0;
                return {earliest, each.latest - static_cast<double>(laterBlocks) * spacing};
            }
        }
        return {earliest, m_reads.empty() ? 0 : m_reads.back().latest};
    }

private:
    /// What one read found, and when it came: after the look before it that emptied the pipe.
    struct Read {
        size_t end; ///< The offset after its last byte.
        double earliest;
        double latest;
    };

    static double now()
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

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
        // Nothing can be written before both ends are open.
        double emptied = now();
        const int pipe = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (pipe < 0) {
            m_done = true;
            return;
        }
        // A writer that fills the pipe waits for the reader: with room for a megabyte, a reader held back
        // does not hold the writer back. Where the system refuses, the pipe keeps its size.
        constexpr int kPipeBytes = 1 << 20;
        std::ignore = ::fcntl(pipe, F_SETPIPE_SZ, kPipeBytes);
        std::ignore = ::fcntl(pipe, F_SETFL, O_NONBLOCK);
        uint8_t buffer[1 << 16];
        for (;;) {
            const double before = now();
            const ssize_t count = ::read(pipe, buffer, sizeof buffer);
            if (count > 0) {
                m_bytes.insert(m_bytes.end(), buffer, buffer + count);
                m_reads.push_back({m_bytes.size(), emptied, now()});
                // A read that did not fill the buffer took all there was.
                if (static_cast<size_t>(count) < sizeof buffer)
                    emptied = before;
                continue;
            }
            if (count == 0 || (errno != EAGAIN && errno != EINTR))
                break;
            emptied = before;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::close(pipe);
        m_done = true;
    }

    std::string m_path;
    Bytes m_bytes;
    std::vector<Read> m_reads;
    std::atomic<bool> m_done = false;
    std::thread m_reader;
};
