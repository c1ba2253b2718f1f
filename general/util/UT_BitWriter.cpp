#include "general/util/UT_BitWriter.h"

#include <algorithm>

void UT_BitWriter::writeBits(uint64_t value, uint32_t count)
{
    while (count > 0) {
        if (m_freeBits == 0) {
            m_bytes.push_back(0);
            m_freeBits = 8;
        }
        const uint32_t taken = std::min(count, m_freeBits);
        count -= taken;
        m_freeBits -= taken;
        m_bytes.back() |= static_cast<uint8_t>((value >> count & ((1u << taken) - 1)) << m_freeBits);
    }
}

void UT_BitWriter::writeBytes(std::span<const uint8_t> bytes)
{
    for (const uint8_t byte : bytes)
        writeBits(byte, 8);
}
