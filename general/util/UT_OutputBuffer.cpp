/*
 * Appends text, numbers and raw bytes to memory that is either fixed or grows. The writers all end
 * in appendString, which alone asks grow for room and advances m_length. The growing variant
 * answers with a larger block through setStorage; after one failed allocation it tries no other,
 * and each later request for room empties the buffer.
 */
#include "general/util/UT_OutputBuffer.h"

#include "general/util/UT_Numbers.h"
#include "general/util/UT_Text.h"

#include <algorithm>
#include <cmath>
#include <string>

void UT_OutputBuffer::appendBytes(std::span<const uint8_t> bytes)
{
    appendString(UT_asText(bytes));
}

void UT_OutputBuffer::appendString(std::string_view text)
{
    // The subtraction cannot wrap, since setStorage cuts m_length to the new size. One growth may
    // not be enough: 200 characters for an empty 64-byte block take it through 129 to 259.
    while (text.size() > m_storage.size() - m_length) {
        const size_t capacity = m_storage.size();
        grow(m_storage);
        if (m_storage.size() <= capacity)
            return;
    }
    std::ranges::copy(text, m_storage.subspan(m_length).begin());
    m_length += text.size();
}

void UT_OutputBuffer::appendUnsigned(uint32_t value)
{
    appendString(std::to_string(value));
}

void UT_OutputBuffer::appendInteger(int32_t value)
{
    appendString(std::to_string(value));
}

void UT_OutputBuffer::appendDouble(double value)
{
    constexpr int kDecimals = 8;
    if (value == 0.0)
        return appendChar('0');
    if (value < 0.0)
        appendChar('-');

    // Infinity becomes 4294967295.00000000 and NaN 0.00000000, while -2.25 becomes -2.25000000.
    const auto whole = UT_saturate<uint32_t>(std::abs(value));
    double fraction = std::abs(value) - whole;
    if (!(fraction < 1.0)) // saturated, or NaN
        fraction = 0.0;

    appendUnsigned(whole);
    appendChar('.');
    for (int i = 0; i < kDecimals; ++i) {
        double digit = 0.0;
        fraction = std::modf(fraction * 10.0, &digit);
        appendChar(static_cast<char>('0' + UT_saturate<int>(digit)));
    }
}

void UT_OutputBuffer::appendHex(std::span<const uint8_t> bytes)
{
    for (const uint8_t byte : bytes)
        appendString(UT_format("%02X", byte));
}

void UT_OutputBuffer::setStorage(std::span<char> storage)
{
    m_storage = storage;
    m_length = std::min(m_length, storage.size());
}

std::span<const uint8_t> UT_OutputBuffer::bytes() const
{
    return UT_asBytes(text());
}

void UT_GrowableOutputBuffer::grow(std::span<char> storage)
{
    if (m_error == kOk) {
        m_error = OS_guarded([&] {
            const size_t capacity = 2 * storage.size() + 1;
            auto block = std::make_unique<char[]>(capacity);
            std::ranges::copy(storage, block.get());
            // The copy has to come first, because storage may be the old heap block, which this
            // assignment frees.
            m_heapBlock = std::move(block);
            setStorage({m_heapBlock.get(), capacity});
            return kOk;
        });
    }
    if (m_error != kOk)
        reset();
}
