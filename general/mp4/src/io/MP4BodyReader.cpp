/*
 * Reads numbers, blocks and tables from the stream and keeps the count of bytes taken. Each read
 * does nothing after a failure and adds to the count only when the stream succeeds. The stream
 * limits a read by the end of the source, so passing the declared size goes unnoticed until
 * `remainder` is asked.
 */
#include "general/mp4/src/io/MP4BodyReader.h"

#include "general/mp4/src/MP4Failure.h"
#include "general/os/OS_Debug.h"

#include <cstring>

#include <endian.h>

uint32_t MP4BodyReader::remainder()
{
    // With a size of 20 and 24 bytes read, the unsigned subtraction below would wrap to a huge
    // length.
    if (ok() && m_bytesRead > m_size)
        check(MP4_FAIL(kBadData));
    return ok() ? static_cast<uint32_t>(m_size - m_bytesRead) : 0;
}

bool MP4BodyReader::expect(uint64_t length)
{
    if (ok() && length > m_stream.available())
        check(MP4_FAIL(kIoError));
    return ok();
}

void MP4BodyReader::warnOfOverstatedCount(uint64_t count, uint64_t held) const
{
    OS_LOG_WARNING("mp4",
                   "the file is damaged: a table of a track claims %llu entries and holds %llu, which play",
                   static_cast<unsigned long long>(count), static_cast<unsigned long long>(held));
}

uint32_t MP4BodyReader::readNumber(uint32_t width, const char* name)
{
    uint32_t value = 0;
    if (ok() && check(m_stream.readNumber(width, value, name)))
        m_bytesRead += width;
    return value;
}

void MP4BodyReader::block(std::span<uint8_t> bytes, const char* name)
{
    if (ok() && check(m_stream.readData(bytes, name)))
        m_bytesRead += bytes.size();
}

MP4Handle MP4BodyReader::readBlock(uint32_t length, const char* name)
{
    // If the source is too short, the handle stays empty and the failure makes `block` do nothing.
    MP4Handle bytes(expect(length) ? length : 0);
    block(bytes, name);
    return bytes;
}

void MP4BodyReader::filler(uint32_t& length, const char* name)
{
    length = remainder();
    msg("%s: %u bytes", name, length);
    skip(length);
}

void MP4BodyReader::skip(uint32_t length)
{
    if (ok() && check(m_stream.skip(length)))
        m_bytesRead += length;
}

// Fills the entries with the raw bytes, then turns each big-endian word into host order in place.
// With two names, words 0, 1 and 2 are dumped under names 0, 1 and 0.
void MP4BodyReader::readWords(std::span<uint8_t> bytes, std::span<const char* const> names)
{
    block(bytes, nullptr);
    const bool dumping = m_stream.debug;
    for (size_t i = 0; i < bytes.size() / sizeof(uint32_t); ++i) {
        uint8_t* const place = &bytes[i * sizeof(uint32_t)];
        uint32_t word = 0;
        std::memcpy(&word, place, sizeof word);
        word = be32toh(word);
        std::memcpy(place, &word, sizeof word);
        if (dumping)
            msg("%s = %d", names[i % names.size()], static_cast<int32_t>(word));
    }
}
