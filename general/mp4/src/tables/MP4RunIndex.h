#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

/// Finds the run of a run-length table that holds a sample: at once when samples are asked for in order, and
/// by bisection after a jump. Runs without samples are never found.
class MP4RunIndex {
public:
    /// Samples beyond this are ignored, which keeps the number after the last one, and all times, from
    /// wrapping.
    static constexpr uint32_t kMaxSamples = UINT32_MAX - 1;

    void truncate(size_t runs) { m_ends.resize(std::min(runs, m_ends.size())); }

    void append(uint64_t count)
    {
        const uint32_t before = sampleCount();
        m_ends.push_back(before + static_cast<uint32_t>(std::min<uint64_t>(count, kMaxSamples - before)));
    }

    [[nodiscard]] uint32_t samplesBefore(size_t run) const { return run == 0 ? 0 : m_ends[run - 1]; }
    [[nodiscard]] uint32_t sampleCount() const { return samplesBefore(m_ends.size()); }

    [[nodiscard]] std::optional<size_t> find(uint32_t sampleNumber) const
    {
        if (sampleNumber == 0 || sampleNumber > sampleCount())
            return std::nullopt;
        if (!holds(m_lastFound, sampleNumber) && !holds(++m_lastFound, sampleNumber))
            m_lastFound =
                static_cast<size_t>(std::ranges::lower_bound(m_ends, sampleNumber) - m_ends.begin());
        return m_lastFound;
    }

private:
    [[nodiscard]] bool holds(size_t run, uint32_t sampleNumber) const
    {
        return run < m_ends.size() && samplesBefore(run) < sampleNumber && sampleNumber <= m_ends[run];
    }

    std::vector<uint32_t> m_ends; ///< The number of each run's last sample.
    mutable size_t m_lastFound = 0;
};
