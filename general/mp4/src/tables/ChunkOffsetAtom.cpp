/*
 * Keeps chunk offsets as a flat list of 32-bit words, one or two to an offset, so that the same
 * code serves both table widths. Chunk numbers start at 1, and getChunkOffset() does the range
 * check that shiftOffset() relies on before it writes.
 */
#include "general/mp4/src/tables/ChunkOffsetAtom.h"

#include "general/mp4/src/MP4Failure.h"

#include <array>

void ChunkOffsetAtom::readBody(MP4BodyReader& in)
{
    m_words = in.readTable<uint32_t>(in.read32("entryCount") * m_wordsPerOffset, std::array{"offset"});
}

void ChunkOffsetAtom::writeBody(MP4OutputStream& out)
{
    out.write32(getEntryCount());
    out.writeTable(MP4Words(m_words));
}

MP4Status ChunkOffsetAtom::getChunkOffset(uint32_t chunkNumber, uint64_t& offset) const
{
    if (chunkNumber == 0 || chunkNumber * m_wordsPerOffset > m_words.size())
        return MP4_FAIL(kBadParameter);
    offset = 0;
    // With two words to an offset, chunk 3 takes words 4 and 5, the upper one first.
    for (const uint32_t word :
         MP4Words(m_words).subspan((chunkNumber - 1) * m_wordsPerOffset, m_wordsPerOffset))
        offset = offset << 32 | word;
    return MP4Status::kOk;
}

void ChunkOffsetAtom::appendOffset(uint32_t offset)
{
    // The resize fills with zeros, which leaves the upper word of a 64-bit entry at 0.
    m_words.resize(m_words.size() + m_wordsPerOffset);
    m_words.back() = offset;
}

MP4Status ChunkOffsetAtom::shiftOffset(uint32_t chunkNumber, uint32_t delta)
{
    uint64_t offset = 0;
    MP4_TRY(getChunkOffset(chunkNumber, offset));
    offset += delta;
    // Goes from the lowest word up, so a carry reaches the upper word if there is one: 0xFFFFFFF0
    // plus 0x20 gives 1 and 0x10.
    for (size_t fromEnd = 1; fromEnd <= m_wordsPerOffset; ++fromEnd, offset >>= 32)
        m_words[chunkNumber * m_wordsPerOffset - fromEnd] = static_cast<uint32_t>(offset);
    return MP4Status::kOk;
}
