#pragma once

#include "general/mp4/src/atoms/MP4AtomRecord.h"

#include <cstdint>
#include <vector>

/// Where each chunk starts in its file.
class ChunkOffsetAtom : public MP4FullAtomRecord {
public:
    ChunkOffsetAtom() : ChunkOffsetAtom(MP4FourCC("stco"), "chunk offset", 1) {}

    [[nodiscard]] uint32_t getEntryCount() const
    {
        return static_cast<uint32_t>(m_words.size() / m_wordsPerOffset);
    }
    MP4Status getChunkOffset(uint32_t chunkNumber, uint64_t& offset) const;
    void appendOffset(uint32_t offset);

    /// Wraps at the width of the table.
    MP4Status shiftOffset(uint32_t chunkNumber, uint32_t delta);

protected:
    ChunkOffsetAtom(uint32_t type, const char* name, uint32_t wordsPerOffset)
        : MP4FullAtomRecord(type, name), m_wordsPerOffset(wordsPerOffset)
    {}

private:
    void readBody(MP4BodyReader& in) final;
    void writeBody(MP4OutputStream& out) final;

    size_t m_wordsPerOffset;
    std::vector<uint32_t> m_words; ///< As in the file: the upper word of an offset comes first.
};

/// The same with 64-bit offsets.
class ChunkLargeOffsetAtom final : public ChunkOffsetAtom {
public:
    ChunkLargeOffsetAtom() : ChunkOffsetAtom(MP4FourCC("co64"), "chunk large offset", 2) {}
};
