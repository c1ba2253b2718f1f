#pragma once

#include "general/mp4/MP4Movies.h"
#include "general/mp4/src/atoms/MediaDataAtom.h"
#include "general/mp4/src/atoms/MovieAtom.h"

#include <memory>
#include <optional>

/// One file, or one presentation being built in memory: the atoms, and the source they were read from, which
/// stays open for the samples. A movie that is handed out always has its movie atom.
class MP4MovieRecord {
public:
    MP4MovieRecord() = default;
    MP4MovieRecord(const MP4MovieRecord&) = delete;
    MP4MovieRecord& operator=(const MP4MovieRecord&) = delete;

    /// Reads the top-level atoms of `stream`; `mapping` is what it reads, unless it brings its own.
    MP4Status read(std::unique_ptr<FileMappingObject> mapping, std::unique_ptr<MP4InputStream> stream);

    MP4Status buildNew(uint32_t initialObjectDescriptorID, const MP4ProfileLevels& levels);

    [[nodiscard]] MovieAtom& movieAtom() const { return *m_movieAtom; }

    /// Whether the file that the movie was read from is shorter now than it was then.
    [[nodiscard]] bool isCutShort() const { return m_mapping && m_mapping->isCutShort(); }

    /// Takes the samples that are added: the file's first media data atom, or else an empty one.
    MediaDataAtom& mediaData();

    /// See MP4AddMediaDataReference.
    std::unique_ptr<DataEntryAtom> createDataEntry(std::optional<MP4Bytes> location,
                                                   std::optional<MP4Bytes> name = std::nullopt);

private:
    // Each of these may point into those before it.
    std::unique_ptr<FileMappingObject> m_mapping;
    std::unique_ptr<MP4InputStream> m_stream;
    std::unique_ptr<MediaDataAtom> m_mediaData;
    std::unique_ptr<MovieAtom> m_movieAtom;
};
