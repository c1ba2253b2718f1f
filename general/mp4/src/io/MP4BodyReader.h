#pragma once

#include "general/mp4/src/io/MP4FieldCoder.h"
#include "general/mp4/src/io/MP4InputStream.h"

#include <cstdint>
#include <span>
#include <vector>

/// Reads the body of one atom or descriptor and counts its bytes against the declared size. After a failure
/// every number reads as 0. Only the end of the source stops a read: files exist whose declared sizes are a
/// little short.
class MP4BodyReader final : public MP4FieldCoder {
public:
    /// The stream stands just behind the header.
    MP4BodyReader(MP4InputStream& stream, uint32_t size, uint32_t headerLength)
        : m_stream(stream), m_size(size), m_bytesRead(headerLength)
    {}

    [[nodiscard]] MP4InputStream& stream() const { return m_stream; }
    [[nodiscard]] bool hasMore() const { return ok() && m_bytesRead < m_size; }
    [[nodiscard]] bool isExactlyRead() const { return m_bytesRead == m_size; }

    /// The declared bytes still to come; fails with kBadData when more than the size has been read.
    uint32_t remainder();

    /// Fails with kIoError unless the source holds that many more bytes. Ask before allocating for a count.
    bool expect(uint64_t length);

    /// Counts a child that was read straight from the stream, at its declared size.
    void countChild(uint32_t size) { m_bytesRead += size; }

    uint32_t read8(const char* name = nullptr) { return readNumber(1, name); }
    uint32_t read16(const char* name = nullptr) { return readNumber(2, name); }
    uint32_t read32(const char* name = nullptr) { return readNumber(4, name); }
    MP4Handle readBlock(uint32_t length, const char* name);
    void skip(uint32_t length);

    /// Reads `count` entries that consist of 32-bit words, all at once. The dump cycles through `names`.
    /// A damaged file may claim more entries than the atom holds: as ffmpeg does, such a table plays the
    /// entries that are there, unless the rest of the source could not even hold the count.
    template <class Entry>
    std::vector<Entry> readTable(uint64_t count, std::span<const char* const> names)
    {
        if (!expect(count * sizeof(Entry)))
            return {};
        const uint64_t held = m_bytesRead < m_size ? (m_size - m_bytesRead) / sizeof(Entry) : 0;
        if (count > held) {
            warnOfOverstatedCount(count, held);
            count = held;
        }
        std::vector<Entry> entries(count);
        readWords({reinterpret_cast<uint8_t*>(entries.data()), entries.size() * sizeof(Entry)}, names);
        return entries;
    }

    void block(std::span<uint8_t> bytes, const char* name) override;
    void rest(MP4Handle& bytes, const char* name) override { bytes = readBlock(remainder(), name); }
    void filler(uint32_t& length, const char* name) override;

private:
    uint32_t readNumber(uint32_t width, const char* name);
    void warnOfOverstatedCount(uint64_t count, uint64_t held) const;
    void readWords(std::span<uint8_t> bytes, std::span<const char* const> names);

    void codeNumber(uint32_t width, uint32_t& value, const char* name) override
    {
        value = readNumber(width, name);
    }

    [[gnu::format(printf, 2, 0)]] void print(const char* format, va_list arguments) const override
    {
        m_stream.vmsg(format, arguments);
    }

    MP4InputStream& m_stream;
    uint32_t m_size;
    uint64_t m_bytesRead;
};
