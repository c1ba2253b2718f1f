#pragma once

#include <cstdint>
#include <span>
#include <vector>

/// Collects bit fields, most significant bit first. The last byte is padded with zeros.
class UT_BitWriter {
public:
    /// Writes the low `count` bits of the value, at most 64.
    void writeBits(uint64_t value, uint32_t count);
    void writeBit(bool bit) { writeBits(bit ? 1 : 0, 1); }
    void writeBytes(std::span<const uint8_t> bytes);

    [[nodiscard]] uint64_t getPosition() const { return uint64_t{m_bytes.size()} * 8 - m_freeBits; }
    [[nodiscard]] const std::vector<uint8_t>& getBytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_freeBits = 0;
};
