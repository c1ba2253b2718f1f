#pragma once

#include "general/mp4/src/atoms/MP4AtomRecord.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

/// The samples of a movie. The body of one that is read stays in its file, where the tracks reach it by file
/// offset; the atom holds only what is added, at offsets that go on from the end of that body. Added data
/// goes to memory, or straight to a file once one is given.
class MediaDataAtom final : public MP4AtomRecord {
public:
    MediaDataAtom() : MP4AtomRecord(MP4FourCC("mdat"), "media data") {}

    [[nodiscard]] uint64_t dataSize() const { return m_bytesElsewhere + m_added.size(); }

    MP4Status addData(MP4Bytes data);

    /// Whether readData can give that range.
    [[nodiscard]] bool holds(uint64_t offset, uint64_t length) const;
    MP4Status readData(uint64_t offset, std::span<uint8_t> buffer) const;

    /// Writes the whole atom at the file's position.
    MP4Status writeToFile(std::FILE& file);

    /// From now on data goes to `file`, which stays the caller's, starting at `offset`. The header is written
    /// last, when the size is known; finishing leaves the file behind the data.
    MP4Status beginWritingToFileAt(std::FILE& file, std::string fileName, uint32_t offset);
    MP4Status finishWritingToFileAt(uint32_t position);

    /// The same for an atom at the start of the file.
    MP4Status beginWritingToFile(std::FILE& file, std::string fileName);
    MP4Status finishWritingToFile() { return finishWritingToFileAt(0); }

    [[nodiscard]] const std::string& fileName() const { return m_fileName; }

private:
    void readBody(MP4BodyReader& in) override;
    void writeBody(MP4OutputStream& out) override;
    MP4Status writeHeaderTo(std::FILE& file);
    MP4Status readFromFile(uint64_t offset, std::span<uint8_t> buffer) const;

    uint64_t m_bytesElsewhere = 0; ///< In the source that was read, or in m_file.
    MP4Handle m_added;
    std::FILE* m_file = nullptr;
    std::string m_fileName;
    uint32_t m_startInFile = 0;
};
