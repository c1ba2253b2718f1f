#pragma once

#include "general/mp4/src/io/MP4InputStream.h"
#include "general/os/OS_File.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class DataEntryAtom;
class MediaDataAtom;

/// Reads the sample bytes of one data entry.
class MP4DataHandler {
public:
    virtual ~MP4DataHandler() = default;

    /// Fits `data` to `length` bytes, but only once it is known that they are there.
    virtual MP4Status read(uint64_t offset, uint32_t length, MP4Handle& data) = 0;

    /// Whether the bytes are there, which they are not past the end of a file that is cut short.
    [[nodiscard]] virtual bool holds(uint64_t offset, uint32_t length) const = 0;
};

/// For samples that were added in memory.
class MdatDataHandler final : public MP4DataHandler {
public:
    explicit MdatDataHandler(const MediaDataAtom& mdat) : m_mdat(mdat) {}

    MP4Status read(uint64_t offset, uint32_t length, MP4Handle& data) override;
    [[nodiscard]] bool holds(uint64_t offset, uint32_t length) const override;

private:
    const MediaDataAtom& m_mdat;
};

/// For samples in a file: the movie's own, through its stream, or another that the entry names.
class FileMappingDataHandler final : public MP4DataHandler {
public:
    /// Here and below, `movieStream` is null for a movie built in memory.
    MP4Status open(const MP4InputStream* movieStream, const DataEntryAtom& entry);
    MP4Status read(uint64_t offset, uint32_t length, MP4Handle& data) override;
    [[nodiscard]] bool holds(uint64_t offset, uint32_t length) const override;

    /// The path of an external entry. A location that is no "file:" URL is relative to the movie's folder.
    static MP4Status resolvePath(const MP4InputStream* movieStream, const DataEntryAtom& entry,
                                 std::string& path);

private:
    MP4Status openExternalFile(const std::string& path);

    OS_File m_file;
    std::optional<CallbackFileMappingObject> m_fileMapping;
    std::optional<MP4CallbackInputStream> m_fileStream;
    const MP4InputStream* m_stream = nullptr;
};

MP4Status MP4CreateDataHandler(const MP4InputStream* movieStream, const DataEntryAtom& entry,
                               std::unique_ptr<MP4DataHandler>& handler);

/// kFileNotFound when the entry names a file that does not exist.
MP4Status MP4TestDataEntry(const MP4InputStream* movieStream, const DataEntryAtom& entry);
