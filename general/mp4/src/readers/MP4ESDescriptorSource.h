#pragma once

#include "general/mp4/MP4Movies.h"
#include "general/mp4/src/descriptors/MP4DescriptorRecord.h"

#include <cstdint>
#include <map>
#include <optional>

/// Options by track. The first that are added for a track hold.
class MP4ESDescriptorOptionsList {
public:
    void add(const MP4ESDescriptorOptions& options);
    [[nodiscard]] const MP4ESDescriptorOptions* find(uint32_t trackID) const;
    [[nodiscard]] bool hasSLConfig() const { return m_hasSLConfig; }

private:
    std::map<uint32_t, MP4ESDescriptorOptions> m_byTrack;
    bool m_hasSLConfig = false;
};

/// Makes the full ES descriptors that replace the track references of one initial object descriptor or one
/// access unit.
class MP4ESDescriptorSource {
public:
    MP4ESDescriptorSource(MP4Movie& movie, const MP4ESDescriptorOptionsList& options)
        : m_movie(movie), m_options(options)
    {}

    /// kBadData once the descriptors made add up to more than any real presentation needs.
    MP4Status make(uint32_t trackID, uint64_t mediaTime, MP4DescriptorPtr& descriptor);

private:
    /// A reference of four bytes stands for a descriptor of any size, so a small file could ask for
    /// gigabytes.
    static constexpr uint64_t kMaxTotalSize = 16 << 20;

    MP4Movie& m_movie;
    const MP4ESDescriptorOptionsList& m_options;
    std::optional<uint32_t> m_movieClock; ///< The ES_ID of the stream that clocks the tracks which name none.
    uint64_t m_totalSize = 0;
};
