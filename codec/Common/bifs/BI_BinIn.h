#pragma once

#include "general/os/OS_File.h"
#include "general/util/UT_Numbers.h"

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string>

/// The components of one value of a numeric field; a rotation has the most.
using BI_Floats = std::array<float, 4>;

struct BI_QuantizationParameter;

/// A normal or a rotation as BIFS codes it: a unit vector given by its largest component and the
/// angles of the others against that one.
struct BI_CodedDirection {
    std::span<const int64_t> angles; ///< Two for a normal, three for a rotation.
    uint32_t orientation = 0;        ///< Which component is the largest; at most `angles.size()`.
    bool isInverted = false;         ///< Whether that component is negative.
};

/// The bit reader under all of BIFS: most significant bit first, with the number formats of
/// ISO/IEC 14496-1 and an optional trace line for each named field. It borrows its bytes.
///
/// Reading past the end is safe. Flags then read as false and numbers as `kEndValue`, which is no
/// valid index or identifier. It is a valid 32-bit value, though: only `isEOF` tells.
class BI_BinIn {
public:
    static constexpr int kMaxBits = 32;
    static constexpr uint32_t kEndValue = 0xFFFFFFFF;

    /// Traces to the caller's stream, if there is one.
    explicit BI_BinIn(std::span<const uint8_t> data, std::FILE* trace = nullptr);

    /// Traces to a new file, if it can be made.
    BI_BinIn(std::span<const uint8_t> data, const std::string& tracePath);

    /// Whether a bit beyond the end has been read.
    [[nodiscard]] bool isEOF() const { return m_position > m_size; }
    [[nodiscard]] uint64_t getPosition() const { return m_position; }
    [[nodiscard]] uint64_t getSize() const { return m_size; }
    [[nodiscard]] uint64_t getBitsLeft() const { return isEOF() ? 0 : m_size - m_position; }

    /// From the byte that holds the next bit to the end.
    [[nodiscard]] std::span<const uint8_t> remainingBytes() const;

    /// Goes back to the start of the current byte (1) or of one before it; false beyond 8.
    bool rewind(int bytes);

    /// These two leave no trace. A count below 1 reads nothing, and one above `kMaxBits` is an error.
    bool readBit();
    uint32_t readBits(int count);

    bool readBool(const char* name);
    uint32_t readValue(int count, const char* name);

    /// A number behind its own width, which takes `widthBits`.
    uint32_t readSizedValue(int widthBits, const char* widthName, const char* name);

    float readFloat(bool efficient);
    float readEfficientFloat();
    float readQuantizedFloat(float min, float max, int bits);

    /// An unquantised float, in the form that the parameters in force (or null) ask for.
    float readSFFloat(const BI_QuantizationParameter* parameters);

    /// -1.0 past the end.
    double readDouble();

    /// Starts each further trace line with the number.
    void setTag(uint32_t number);

    /// Shows in the trace where a parser gave up.
    void markError() { readValue(0, "-------------ERROR----------------"); }

    /// The binary digits of the value: an index below a count c takes `bitsNeeded(c - 1)` bits.
    [[nodiscard]] static constexpr int bitsNeeded(int64_t value)
    {
        return value < 1 ? 0 : static_cast<int>(std::bit_width(static_cast<uint64_t>(value)));
    }

    /// Maps 0 to 2^bits - 1 onto min to max. `bits` is at most `kMaxBits`, here and below.
    [[nodiscard]] static float dequantize(int64_t value, float min, float max, int bits);

    /// A normal as x, y, z or a rotation as axis and angle.
    [[nodiscard]] static BI_Floats decodeNormalOrRotation(const BI_CodedDirection& coded, int bits);

private:
    static constexpr size_t kWindowBytes = sizeof(uint64_t);

    /// The next 57 bits at least, from the top of the word down; zeros past the end.
    [[nodiscard]] uint64_t peek() const;
    [[nodiscard]] uint64_t loadLastBytes() const;
    [[gnu::cold]] static uint32_t refuseCount();

    [[gnu::cold]] void traceLine(int count, const char* name, uint32_t value, const char* text) const;
    [[gnu::cold]] void traceValue(int count, const char* name, uint32_t value) const;
    [[gnu::cold]] void traceDouble(uint64_t bits) const;

    std::span<const uint8_t> m_data;
    uint64_t m_size;
    uint64_t m_position = 0; ///< In bits, as is the size; runs on past the end.
    OS_File m_ownTrace;
    std::FILE* m_trace;
    std::string m_tag = "<> ";
};

inline uint64_t BI_BinIn::peek() const
{
    const uint64_t byte = m_position / 8;
    const uint64_t window = byte + kWindowBytes <= m_data.size()
                                ? UT_loadBigEndian<uint64_t>(m_data.subspan(byte))
                                : loadLastBytes();
    return window << m_position % 8;
}

inline bool BI_BinIn::readBit()
{
    const uint64_t position = m_position++;
    return position < m_size && (m_data[position / 8] >> (7 - position % 8) & 1) != 0;
}

inline uint32_t BI_BinIn::readBits(int count)
{
    if (count > kMaxBits) [[unlikely]]
        return refuseCount();
    uint32_t value = 0;
    if (count > 0) {
        value = static_cast<uint32_t>(peek() >> (64 - count));
        m_position += static_cast<uint64_t>(count);
    }
    return isEOF() ? kEndValue : value;
}

inline bool BI_BinIn::readBool(const char* name)
{
    const bool bit = readBit();
    if (m_trace) [[unlikely]]
        traceLine(1, name, bit, bit ? "TRUE" : "FALSE");
    return bit;
}

inline uint32_t BI_BinIn::readValue(int count, const char* name)
{
    const uint32_t value = readBits(count);
    if (m_trace) [[unlikely]]
        traceValue(count, name, value);
    return value;
}
