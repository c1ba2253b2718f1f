#pragma once

#include "general/mp4/src/MP4LinkedList.h"
#include "general/mp4/src/io/MP4FieldCoder.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

class MP4Record;

/// The bounded, big-endian writer. Without a buffer it only measures, so a record's size comes from the very
/// code that writes it. A write that would pass the buffer's end fails with kIoError.
class MP4OutputStream final : public MP4FieldCoder {
public:
    MP4OutputStream() = default;
    explicit MP4OutputStream(std::span<uint8_t> buffer) : m_buffer(buffer), m_measuring(false) {}

    [[nodiscard]] uint64_t bytesWritten() const { return m_bytesWritten; }

    /// The lowest `width` bytes of `value`, at most eight.
    void writeNumber(uint32_t width, uint64_t value);
    void write8(uint32_t value) { writeNumber(1, value); }
    void write16(uint32_t value) { writeNumber(2, value); }
    void write32(uint32_t value) { writeNumber(4, value); }
    void writeBytes(MP4Bytes bytes);

    /// The text and a zero byte.
    void writeText(std::string_view text);

    /// Entries that consist of 32-bit words.
    template <class Entry>
    void writeTable(std::span<const Entry> entries)
    {
        writeWords(std::as_bytes(entries));
    }

    /// Bytes that count towards the size but cannot be produced: writing them fails with `reason`.
    void writeUnavailable(uint64_t length, MP4Status reason);

    /// A child record, if there is one. Measuring works its size out afresh.
    void write(MP4Record* child);

    template <class Kind>
    void write(const MP4LinkedList<Kind>& children)
    {
        for (const auto& child : children)
            write(child.get());
    }

    void block(std::span<uint8_t> bytes, const char*) override { writeBytes(bytes); }
    void rest(MP4Handle& bytes, const char*) override { writeBytes(bytes); }
    void filler(uint32_t& length, const char*) override;

private:
    /// Moves past `length` bytes and gives them to be filled; empty when measuring and after a failure.
    std::span<uint8_t> advance(uint64_t length);
    void writeWords(std::span<const std::byte> words);

    void codeNumber(uint32_t width, uint32_t& value, const char*) override { writeNumber(width, value); }

    std::span<uint8_t> m_buffer;
    bool m_measuring = true;
    uint64_t m_bytesWritten = 0;
};
