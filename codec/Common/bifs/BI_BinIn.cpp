/*
 * Decodes the number formats of BIFS on top of readBits, and writes the trace. Reads move
 * `m_position` forward, even beyond the end, and rewind sets it back; running out of data is
 * therefore a state that isEOF reports, not an exception. Directions and quantized numbers are
 * turned into floats by static functions that work on codes already read. The trace functions
 * print to `m_trace` unchecked, so their callers test it first.
 */
#include "codec/Common/bifs/BI_BinIn.h"

#include "codec/Common/bifs/coding/BI_QuantizationParameter.h"
#include "general/os/OS_Debug.h"
#include "general/util/UT_Text.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxRewindBytes = 8;
constexpr size_t kTagLength = 3;

constexpr uint32_t kExponentBias = 127;
constexpr int kSignShift = 31;
constexpr int kExponentShift = 23;
constexpr int kMantissaShift = 9;

constexpr double kQuarterPi = 0.7853981633975;

using UnitVector = std::array<double, 4>;

/// Maps the codes on both sides of 2^(bits - 1) onto -1 to 1.
double toSignedUnit(int64_t code, int bits)
{
    // One bit would make the divisor below zero.
    if (bits <= 1)
        return 0.0;
    // With 3 bits the middle is 4, so the codes 1, 4 and 7 give -1, 0 and 1.
    const int64_t middle = int64_t{1} << (bits - 1);
    return static_cast<double>(code - middle) / static_cast<double>(middle - 1);
}

// Sets the largest component to 1 and the others to tangents against it, then divides by the
// length. A normal with orientation 2, its first angle at the highest code and its second at the
// middle has 1 in components 2 and 0, and becomes (0.707, 0, 0.707). There is room for three
// angles at most; the modulo keeps a bad orientation inside the vector.
UnitVector toUnitVector(const BI_CodedDirection& coded, int bits)
{
    const size_t size = coded.angles.size() + 1;
    UnitVector vector{};
    double squares = 0.0;
    vector[coded.orientation % size] = 1.0;
    for (size_t i = 0; i < coded.angles.size(); ++i) {
        const double tangent = std::tan(toSignedUnit(coded.angles[i], bits) * kQuarterPi);
        vector[(coded.orientation + 1 + i) % size] = tangent;
        squares += tangent * tangent;
    }
    const double scale = (coded.isInverted ? -1.0 : 1.0) / std::sqrt(1.0 + squares);
    for (double& component : vector)
        component *= scale;
    return vector;
}

BI_Floats toAxisAndAngle(const UnitVector& quaternion)
{
    // Component 0 is the cosine of half the angle. Rounding can push it just beyond 1, where acos
    // would give NaN.
    const double angle = 2.0 * std::acos(std::clamp(quaternion[0], -1.0, 1.0));
    // Without a turn the sine is zero and there is no axis to divide out, so all four numbers are
    // zero.
    if (angle == 0.0)
        return {};
    const double sine = std::sin(angle * 0.5);
    return {static_cast<float>(quaternion[1] / sine), static_cast<float>(quaternion[2] / sine),
            static_cast<float>(quaternion[3] / sine), static_cast<float>(angle)};
}

} // namespace

BI_BinIn::BI_BinIn(std::span<const uint8_t> data, std::FILE* trace)
    : m_data(data), m_size(uint64_t{data.size()} * 8), m_trace(trace)
{}

BI_BinIn::BI_BinIn(std::span<const uint8_t> data, const std::string& tracePath) : BI_BinIn(data)
{
    m_ownTrace = OS_fopen(tracePath, "w");
    m_trace = m_ownTrace.get();
}

std::span<const uint8_t> BI_BinIn::remainingBytes() const
{
    // The position may lie past the end, where subspan has no defined result.
    return m_data.subspan(std::min<uint64_t>(m_position / 8, m_data.size()));
}

uint64_t BI_BinIn::loadLastBytes() const
{
    // peek comes here only when fewer than eight bytes remain, so the copy fits and the rest stays
    // zero.
    std::array<uint8_t, kWindowBytes> padded{};
    std::ranges::copy(remainingBytes(), padded.begin());
    return UT_loadBigEndian<uint64_t>(padded);
}

uint32_t BI_BinIn::refuseCount()
{
    // The position stays where it is, so isEOF does not turn true for this.
    OS_LOG_ERROR("Binary Input", "attempting to read more than 32 bits in a row");
    return kEndValue;
}

bool BI_BinIn::rewind(int bytes)
{
    if (bytes < 1 || bytes > kMaxRewindBytes) {
        OS_LOG_WARNING("rewind", "Attempting to over-rewind input buffer");
        return false;
    }
    // A byte counts once a bit of it is read. From bit 13, going back 1 leads to bit 8, and so
    // does going back 1 from bit 16. Asking for more bytes than were begun leads to bit 0.
    const uint64_t bytesBegun = (m_position + 7) / 8;
    const uint64_t target = (bytesBegun - std::min<uint64_t>(bytesBegun, bytes)) * 8;
    if (m_trace)
        OS_print(m_trace, "# REWIND %d BITS\n", static_cast<int>(m_position - target));
    m_position = target;
    return true;
}

uint32_t BI_BinIn::readSizedValue(int widthBits, const char* widthName, const char* name)
{
    const uint32_t width = readValue(widthBits, widthName);
    // A width cut off by the end is no width, so the second field is neither read nor traced.
    return isEOF() ? kEndValue : readValue(static_cast<int>(width), name);
}

float BI_BinIn::readFloat(bool efficient)
{
    return efficient ? readEfficientFloat() : std::bit_cast<float>(readValue(32, "value"));
}

float BI_BinIn::readSFFloat(const BI_QuantizationParameter* parameters)
{
    return readFloat(parameters && parameters->useEfficientCoding);
}

float BI_BinIn::readEfficientFloat()
{
    const auto mantissaLength = static_cast<int>(readValue(4, "mantissaLength"));
    if (mantissaLength == 0 || isEOF())
        return 0.0F;
    const auto exponentLength = static_cast<int>(readValue(3, "exponentLength"));
    const uint32_t sign = readValue(1, "mantissaSign");
    const uint32_t mantissa = readValue(mantissaLength - 1, "mantissa");

    uint32_t exponent = kExponentBias;
    if (exponentLength > 0) {
        const bool isNegative = readValue(1, "exponentSign") != 0;
        // The top bit of the magnitude is implied. With length 3 and the two bits 01 it is 1 + 4 =
        // 5, for an exponent of 122 or 132. Length 7 reaches 127 at most, which keeps the biased
        // exponent within 0 to 254.
        const uint32_t magnitude = readValue(exponentLength - 1, "exponent") + (1U << (exponentLength - 1));
        exponent = isNegative ? exponent - magnitude : exponent + magnitude;
    } else {
        // Reads no bits, but gives the absent field its line in the trace.
        readValue(0, "exponent");
    }
    // The mantissa has up to 14 bits, which the shift by 9 brings to the top of the 23-bit
    // fraction. At that length, 0x2000 without an exponent gives 0x3FC00000, or 1.5.
    return std::bit_cast<float>(sign << kSignShift | exponent << kExponentShift | mantissa << kMantissaShift);
}

float BI_BinIn::readQuantizedFloat(float min, float max, int bits)
{
    return dequantize(readValue(bits, "quantized float"), min, max, bits);
}

double BI_BinIn::readDouble()
{
    // The upper half needs its own statement, as the operands of one expression may be evaluated
    // in either order.
    const uint64_t upper = readBits(32);
    const uint64_t bits = upper << 32 | readBits(32);
    if (isEOF())
        return -1.0;
    if (m_trace)
        traceDouble(bits);
    return std::bit_cast<double>(bits);
}

float BI_BinIn::dequantize(int64_t value, float min, float max, int bits)
{
    // Zero bits would leave zero steps to divide by. Otherwise, 51 in 8 bits from 0 to 1 gives 51
    // / 255 = 0.2.
    if (bits < 1)
        return min;
    const auto steps = static_cast<double>((int64_t{1} << bits) - 1);
    return static_cast<float>(min + static_cast<double>(value) / steps * (double{max} - min));
}

BI_Floats BI_BinIn::decodeNormalOrRotation(const BI_CodedDirection& coded, int bits)
{
    const UnitVector vector = toUnitVector(coded, bits);
    if (coded.angles.size() == 3)
        return toAxisAndAngle(vector);
    return {static_cast<float>(vector[0]), static_cast<float>(vector[1]), static_cast<float>(vector[2])};
}

void BI_BinIn::setTag(uint32_t number)
{
    // The trace column holds three characters, so 1234 shows as 123.
    if (m_trace)
        m_tag = UT_format("%3d", static_cast<int>(number)).substr(0, kTagLength);
}

void BI_BinIn::traceLine(int count, const char* name, uint32_t value, const char* text) const
{
    // The position is the one after the field, since the value has been read by now.
    OS_print(m_trace, "BIFS %3s (%3d,%10d)   %-40s%9X  %s\n", m_tag.c_str(), count,
             static_cast<int>(m_position), name, value, text);
}

void BI_BinIn::traceValue(int count, const char* name, uint32_t value) const
{
    const auto number = static_cast<int32_t>(value);
    const std::string text = std::string_view(name) == "Float"
                                 ? UT_format("%-5.20G", static_cast<double>(number))
                                 : std::to_string(number);
    traceLine(count, name, value, text.c_str());
}

void BI_BinIn::traceDouble(uint64_t bits) const
{
    const auto upper = static_cast<uint32_t>(bits >> 32);
    const auto lower = static_cast<uint32_t>(bits);
    // Both forms are 16 wide, and 33 + 16 equals the 40 + 9 of traceLine, which keeps the columns
    // in line.
    const std::string digits = upper != 0 ? UT_format("%8X%08X", upper, lower) : UT_format("%16X", lower);
    OS_print(m_trace, "BIFS %3s ( 64,%10d)   %-33s%s  %-5.20G \n", m_tag.c_str(),
             static_cast<int>(m_position), "value", digits.c_str(), std::bit_cast<double>(bits));
}
