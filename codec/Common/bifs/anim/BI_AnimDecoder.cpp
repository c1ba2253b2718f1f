/*
 * Turns the coded bits of animation fields into floats, and keeps the integer codes in each
 * BI_AnimValue for the next read. An intra read replaces the codes; a predictive read adds
 * arithmetic-coded differences to the ones already there, so it builds on whatever the last read
 * left. Both then dequantize. A direction is coded as its components without the largest, plus
 * which one that is, so a prediction can push a code out of range and make reorient() switch to
 * another component.
 */
#include "codec/Common/bifs/anim/BI_AnimDecoder.h"

#include "codec/Common/bifs/BI_UpdateState.h"
#include "general/os/OS_Debug.h"

namespace {

constexpr size_t kNormalComponents = 3;

void dequantizeComponents(const BI_AnimField& field, BI_AnimValue& value, int bits)
{
    const BI_Quantizer& range = field.getParameters().intra;
    if (field.isInteger()) {
        // The code counts up from the minimum: 5 with a minimum of 100 gives 105. The sum is made
        // in double before it is rounded to float.
        value.floats[0] = static_cast<float>(static_cast<double>(value.quantized[0]) + range.min[0]);
        return;
    }
    for (size_t i = 0; i < field.getComponentCount(); ++i)
        value.floats[i] = BI_BinIn::dequantize(value.quantized[i], range.min[i], range.max[i], bits);
}

void dequantizeDirection(BI_AnimValue& value, size_t codedCount, int bits)
{
    const BI_CodedDirection coded{std::span(value.quantized).first(codedCount), value.orientation,
                                  value.isInverted};
    value.floats = BI_BinIn::decodeNormalOrRotation(coded, bits);
}

int64_t getMiddleCode(int bits)
{
    // At 4 bits this is 8. Zero bits would mean a shift by -1, which is undefined, hence the fixed
    // 1.
    return bits > 0 ? int64_t{1} << (bits - 1) : 1;
}

/// An angle that has left its range means that another component has become the largest. Restates the
/// angles against that component, and tells whether it has the opposite sign.
bool reorient(BI_AnimValue& value, size_t count, int bits, size_t overflow)
{
    const int64_t middle = getMiddleCode(bits);
    const auto angles = value.quantized;
    // A code that has left its range is either at most 0 or at least twice the middle, so its sign
    // tells at which end it left.
    const int64_t sign = angles[overflow] > 0 ? 1 : -1;
    const size_t shift = overflow + 1;
    const size_t formerLargest = count - shift;
    for (size_t i = 0; i < count; ++i) {
        // Rotates the angles so that the one after the overflow comes first. With 3 angles and
        // overflow 1, slot 0 takes angle 2 and slot 2 takes angle 0; slot 1, for the former
        // largest, is overwritten after the loop.
        const size_t source = i < formerLargest ? i + shift : (i + shift - 1) % count;
        value.quantized[i] = (angles[source] - middle) * sign + middle;
    }
    // Folds the overshoot back into range: at 4 bits a code of 17 gives 14 - 17 + 16 = 13.
    value.quantized[formerLargest] = 2 * sign * (middle - 1) - angles[overflow] + (int64_t{1} << bits);
    value.orientation = static_cast<uint32_t>((value.orientation + shift) % (count + 1));
    return sign < 0;
}

} // namespace

BI_AnimDecoder::BI_AnimDecoder(BI_BinIn& in, const BI_UpdateState& state)
    : m_in(in), m_state(state), m_arith(in)
{
    m_inversionModel.setSize(2);
}

bool BI_AnimDecoder::isDeprecatedStream()
{
    // Asked once and remembered, as isDeprecatedVersion() logs a warning each time it answers yes.
    if (!m_isDeprecated)
        m_isDeprecated = m_state.isDeprecatedVersion();
    return *m_isDeprecated;
}

void BI_AnimDecoder::readDifferenceOffsets(BI_AnimParameters& parameters, size_t count)
{
    const int bits = parameters.intra.bits;
    // One bit wider than the intra codes, so that an offset can be negative: at 4 bits, the values
    // 0 to 31 become -16 to 15.
    for (size_t i = 0; i < count; ++i)
        parameters.differenceOffsets[i] = m_in.readValue(bits + 1, "vq") - (int64_t{1} << bits);
}

bool BI_AnimDecoder::readDirection(BI_BinIn& in, size_t components, int bits, BI_AnimValue& value)
{
    value.isInverted = components == kNormalComponents && in.readBool("direction");
    value.orientation = in.readValue(2, "orientation");
    for (size_t i = 0; i + 1 < components; ++i)
        value.quantized[i] = in.readValue(bits, "vq");
    // Two bits can name four components, so 3 is out of range for a normal. The reset to 0 keeps a
    // bad index from staying in the value.
    if (value.orientation >= components) {
        OS_LOG_ERROR(nullptr, in.isEOF() ? "Unexpected EOF" : "Bad orientation in quantized normal");
        value.orientation = 0;
        return false;
    }
    dequantizeDirection(value, components - 1, bits);
    return true;
}

bool BI_AnimDecoder::readIntra(BI_AnimField& field)
{
    for (BI_AnimValue& value : field.getValues()) {
        if (!field.isDirection())
            readComponents(field, value);
        else if (!readDirection(m_in, field.getComponentCount(), field.getParameters().intra.bits, value))
            return false;
    }
    // readComponents() returns no status, so data that ran out there is noticed here.
    if (m_in.isEOF())
        OS_LOG_ERROR(nullptr, "Unexpected EOF");
    return !m_in.isEOF();
}

void BI_AnimDecoder::readComponents(const BI_AnimField& field, BI_AnimValue& value)
{
    const int bits = field.getParameters().intra.bits;
    for (size_t i = 0; i < field.getComponentCount(); ++i)
        value.quantized[i] = m_in.readValue(bits, field.isInteger() ? "intValue" : "quantized float");
    dequantizeComponents(field, value, bits);
}

bool BI_AnimDecoder::readPredictive(BI_AnimField& field)
{
    if (const int bits = field.getParameters().differenceBits; bits > BI_AnimField::kMaxDifferenceBits) {
        OS_LOG_ERROR(nullptr, "AnimDecoder : differences of %d bits are too wide", bits);
        return false;
    }
    for (BI_AnimValue& value : field.getValues()) {
        if (!(field.isDirection() ? predictDirection(field, value) : predictComponents(field, value)))
            return false;
    }
    return true;
}

bool BI_AnimDecoder::addDifferences(const BI_AnimField& field, BI_AnimValue& value, size_t count)
{
    // Positions have a model and an offset for each component. Other fields share the first of
    // both, except that deprecated streams have separate models but still the shared offset.
    const bool hasOwnOffsets = field.isPosition();
    const bool hasOwnModels = hasOwnOffsets || isDeprecatedStream();
    for (size_t i = 0; i < count; ++i) {
        const std::optional<int> symbol = m_arith.decode(value.models[hasOwnModels ? i : 0]);
        if (!symbol)
            return false;
        value.quantized[i] += *symbol + field.getParameters().differenceOffsets[hasOwnOffsets ? i : 0];
    }
    return true;
}

// All but positions are scaled here, and in predictDirection, by one bit less than the differences have.
// That is the intra width when the differences have their usual one; stored streams may rely on the rest.
bool BI_AnimDecoder::predictComponents(const BI_AnimField& field, BI_AnimValue& value)
{
    if (!addDifferences(field, value, field.getComponentCount()))
        return false;
    const BI_AnimParameters& parameters = field.getParameters();
    dequantizeComponents(field, value,
                         field.isPosition() ? parameters.intra.bits : parameters.differenceBits - 1);
    return true;
}

bool BI_AnimDecoder::predictDirection(const BI_AnimField& field, BI_AnimValue& value)
{
    const bool isNormal = field.getComponentCount() == kNormalComponents;
    // Decoded before the differences because the symbols come in that order from one arithmetic
    // decoder. Rotations carry no such symbol and count as 0.
    const std::optional<int> inversion = isNormal ? m_arith.decodeSymbol(m_inversionModel) : 0;
    if (!inversion || !addDifferences(field, value, field.getCodedCount()))
        return false;

    const BI_AnimParameters& parameters = field.getParameters();
    const std::optional<size_t> overflow = findOverflow(field, value);
    const bool hasTurned =
        overflow && reorient(value, field.getCodedCount(), parameters.intra.bits, *overflow);
    // A turn to the opposite sign and a coded inversion cancel out, so the flag flips only when
    // exactly one of them occurs.
    if (isNormal && hasTurned != (*inversion == 1))
        value.isInverted = !value.isInverted;
    dequantizeDirection(value, field.getCodedCount(), parameters.differenceBits - 1);
    return true;
}

/// The last of the angles that have left their range. A sound stream never has two.
std::optional<size_t> BI_AnimDecoder::findOverflow(const BI_AnimField& field, const BI_AnimValue& value)
{
    const int64_t middle = getMiddleCode(field.getParameters().intra.bits);
    std::optional<size_t> overflow;
    for (size_t i = 0; i < field.getCodedCount(); ++i) {
        // At 4 bits the middle is 8, so codes 1 to 15 are in range, while 0 and 16 have left it.
        if (std::abs(value.quantized[i] - middle) < middle)
            continue;
        if (overflow && !std::exchange(m_hasLoggedOverflow, true))
            OS_LOG_ERROR("", "AnimDecoder : error in rotationQuantization coding");
        overflow = i;
    }
    return overflow;
}
