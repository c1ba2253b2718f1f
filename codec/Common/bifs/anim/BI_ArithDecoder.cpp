/*
 * Decodes symbols by narrowing a range of 16-bit numbers to the part that the model gives each
 * symbol. The first 16 bits fill the value, and whenever the range becomes small enough it is
 * doubled and one more bit moves in. A run must begin with a start and end with a finish, which
 * returns the input to the first bit after the coded data.
 */
#include "codec/Common/bifs/anim/BI_ArithDecoder.h"

#include "general/os/OS_Debug.h"

namespace {

constexpr int kRegisterBits = 16;
constexpr uint32_t kQuarter = 1U << (kRegisterBits - 2);
constexpr uint32_t kHalf = 2 * kQuarter;
constexpr uint32_t kThreeQuarters = 3 * kQuarter;
constexpr uint32_t kTop = 4 * kQuarter - 1;

constexpr uint64_t kBitsReadAhead = 14;

/// The encoder puts a 1 after this many zeros, so that they cannot pass for a start code.
constexpr int kZerosBeforeMarker = 23;

} // namespace

bool BI_ArithDecoder::start()
{
    m_low = 0;
    m_high = kTop;
    m_value = 0;
    m_zerosInARow = 0;
    for (int i = 0; i < kRegisterBits; ++i) {
        const std::optional<bool> bit = readBit("Reset");
        if (!bit)
            return false;
        m_value = 2 * m_value + *bit;
    }
    return true;
}

std::optional<bool> BI_ArithDecoder::readBit(const char* name)
{
    // The zeros that are read ahead past the end were never written, and have no marker.
    if (m_zerosInARow == kZerosBeforeMarker && m_in.getBitsLeft() > 0) {
        if (!m_in.readBool("markerBit")) {
            OS_LOG_WARNING(nullptr, "ArithDecoder : MARKER BIT error in arithmetic decoding\n");
            return {};
        }
        m_zerosInARow = 0;
    }
    const bool bit = m_in.readBool(name);
    // The last symbols need bits from beyond the end, but never more than the 14 read ahead;
    // anything further means that data is missing.
    if (m_in.getPosition() > m_in.getSize() + kBitsReadAhead) {
        OS_LOG_ERROR(nullptr, "Unexpected EOF");
        return {};
    }
    m_zerosInARow = bit ? 0 : m_zerosInARow + 1;
    return bit;
}

std::optional<int> BI_ArithDecoder::decodeSymbol(const BI_ArithModel& model)
{
    const uint64_t range = m_high - m_low + 1;
    const uint64_t total = model.getTotal();
    // With the full range, 4 symbols of count 1 and a value of 40000, the point is 160003 / 65536
    // = 2. That is symbol 1, and the range becomes 32768 to 49151.
    const auto point = static_cast<uint32_t>(((m_value - m_low + 1) * total - 1) / range);
    const BI_ArithModel::Interval interval = model.find(point);
    // Has to come before the low end moves, since both ends are measured from the old one.
    m_high = m_low + static_cast<uint32_t>(range * interval.high / total) - 1;
    m_low += static_cast<uint32_t>(range * interval.low / total);
    if (renormalize())
        return interval.symbol;
    OS_LOG_WARNING(nullptr, "ArithDecoder : AAC Error\n");
    return {};
}

/// Doubles the range for as long as it lies within the lower, the upper or the middle half.
bool BI_ArithDecoder::renormalize()
{
    for (;;) {
        uint32_t base = 0;
        if (m_high < kHalf)
            base = 0;
        else if (m_low >= kHalf)
            base = kHalf;
        else if (m_low >= kQuarter && m_high < kThreeQuarters)
            base = kQuarter;
        else
            return true;

        const std::optional<bool> bit = readBit("AAC bit");
        if (!bit)
            return false;
        // From 20000 to 40000 the middle half applies: less 16384 and doubled, the range is 7232
        // to 47233. The loop ends with more than 16384 numbers in the range.
        m_low = 2 * (m_low - base);
        m_high = 2 * (m_high - base) + 1;
        m_value = 2 * (m_value - base) + *bit;
    }
}

std::optional<int> BI_ArithDecoder::decode(BI_ArithModel& model)
{
    const std::optional<int> symbol = decodeSymbol(model);
    if (symbol)
        model.update(*symbol);
    return symbol;
}

void BI_ArithDecoder::finish()
{
    // At position 50 the decoded data ends at bit 36. Of the 7 bytes begun, 3 are given back, and
    // 4 bits are read again to get from bit 32 to 36.
    const uint64_t end = m_in.getPosition() - kBitsReadAhead;
    const uint64_t bytesBegun = (m_in.getPosition() + 7) / 8;
    m_in.rewind(static_cast<int>(bytesBegun - end / 8));
    m_in.readBits(static_cast<int>(end % 8));
}
