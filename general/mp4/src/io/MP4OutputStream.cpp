/*
 * Writes numbers, bytes and child records into a bounded buffer, high byte first, or only counts
 * them when it has no buffer. Each write goes through advance, which moves the position and hands
 * out the bytes to fill. After a failure the position stays put and later writes do nothing, so a
 * caller can check the status once at the end.
 */
#include "general/mp4/src/io/MP4OutputStream.h"

#include "general/mp4/src/MP4Failure.h"
#include "general/mp4/src/io/MP4Record.h"

#include <algorithm>
#include <cstring>

std::span<uint8_t> MP4OutputStream::advance(uint64_t length)
{
    // The subtraction cannot wrap, because m_bytesWritten never passes the buffer's size.
    if (ok() && !m_measuring && length > m_buffer.size() - m_bytesWritten)
        check(MP4_FAIL(kIoError));
    if (!ok())
        return {};
    m_bytesWritten += length;
    return m_measuring ? std::span<uint8_t>() : m_buffer.subspan(m_bytesWritten - length, length);
}

void MP4OutputStream::writeNumber(uint32_t width, uint64_t value)
{
    // With width 2 and value 0x1234 the shifts are 8 and then 0, which gives 0x12, 0x34.
    for (uint8_t& byte : advance(width))
        byte = static_cast<uint8_t>(value >> (8 * --width));
}

void MP4OutputStream::writeBytes(MP4Bytes bytes)
{
    if (const std::span<uint8_t> target = advance(bytes.size()); !target.empty())
        std::ranges::copy(bytes, target.begin());
}

void MP4OutputStream::writeText(std::string_view text)
{
    writeBytes({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    write8(0);
}

void MP4OutputStream::writeWords(std::span<const std::byte> words)
{
    for (size_t offset = 0; offset < words.size(); offset += sizeof(uint32_t)) {
        uint32_t word = 0;
        std::memcpy(&word, &words[offset], sizeof word);
        write32(word);
    }
}

void MP4OutputStream::filler(uint32_t& length, const char*)
{
    std::ranges::fill(advance(length), uint8_t{0});
}

void MP4OutputStream::writeUnavailable(uint64_t length, MP4Status reason)
{
    if (!m_measuring)
        check(reason);
    advance(length);
}

void MP4OutputStream::write(MP4Record* child)
{
    // Only the measuring pass recalculates the child; the writing pass relies on the size that it
    // left behind.
    if (!child || !ok() || (m_measuring && !check(child->calculateSize())))
        return;
    if (const std::span<uint8_t> target = advance(child->size()); !target.empty())
        check(child->serialize(target));
}
