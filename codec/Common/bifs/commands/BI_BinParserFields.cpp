// The values of fields.

#include "codec/Common/bifs/commands/BI_BinParser.h"

namespace {

/// These count from the access unit, also when they are 0.
bool isRelativeTime(std::string_view fieldName)
{
    return fieldName == "startTime" || fieldName == "stopTime" || fieldName == "playTime";
}

} // namespace

void BI_BinParser::readField(SG_Field& field, const Context& context)
{
    // Values nest: a node read inside a field reads its own fields through here. The outer context
    // is therefore put aside and restored, or the rest of a list would be decoded with the inner
    // field's coding.
    const Context outer = std::exchange(m_context, context);
    field.accept(*this);
    m_context = outer;
}

void BI_BinParser::visitSFBool(SG_SFBool& field)
{
    field.setValue(m_in.readBool("value"));
    checkInput();
}

void BI_BinParser::visitSFTime(SG_SFTime& field)
{
    const double time = m_in.readDouble();
    // In a unit at time 10, a coded "startTime" of 0 becomes 10, while a field outside the three
    // relative names keeps 0.
    if (checkInput())
        field.setValue(isRelativeTime(field.getName()) ? time + m_time : time);
}

void BI_BinParser::visitSFNode(SG_SFNode& field)
{
    const SG_NodeRef node = readNode();
    if (m_isSound && !field.setValue(node.get()))
        fail();
}

void BI_BinParser::visitSFInt32(SG_SFInt32& field)
{
    field.setValue(readInteger());
}

void BI_BinParser::visitSFFloat(SG_SFFloat& field)
{
    field.setValue(readFloats(1).front());
}

void BI_BinParser::visitSFVec2f(SG_SFVec2f& field)
{
    field.setValueFromArray(readFloats(field.getValue().size()));
}

void BI_BinParser::visitSFVec3f(SG_SFVec3f& field)
{
    field.setValueFromArray(readFloats(field.getValue().size()));
}

void BI_BinParser::visitSFColor(SG_SFColor& field)
{
    field.setValueFromArray(readFloats(field.getValue().size()));
}

void BI_BinParser::visitSFRotation(SG_SFRotation& field)
{
    field.setValueFromArray(readFloats(field.getValue().size()));
}

BI_Floats BI_BinParser::readFloats(size_t count)
{
    BI_Floats floats{};
    // When nothing was consumed as a quantised value, the components follow as plain floats, whose
    // form may depend on the parameters in force. Components past `count` stay 0.
    if (!readQuantized(count, floats)) {
        for (size_t i = 0; i < count; ++i)
            floats[i] = m_in.readSFFloat(m_quantization.top());
    }
    checkInput();
    return floats;
}

/// False, having read nothing, when the value is not quantised.
bool BI_BinParser::readQuantized(size_t count, BI_Floats& floats)
{
    const BI_QuantizationParameter* parameters = m_quantization.top();
    if (!parameters)
        return false;
    const BI_Category category = m_context.coding.quantCategory;
    // Index and reserved categories have no quantizer, so after the warning such a float is read
    // unquantised.
    if (category >= BI_Category::kIndex && mayWarn())
        OS_LOG_WARNING(nullptr, "Bad quantization type %d", static_cast<int>(category));
    const std::optional<BI_Quantizer> quantizer = parameters->getQuantizer(m_context.coding);
    if (!quantizer || (category == BI_Category::kPosition3D && count != 3)
        || (category == BI_Category::kPosition2D && count != 2))
        return false;

    const bool isDirection = category == BI_Category::kNormal || category == BI_Category::kRotation;
    // A fault below still returns true, so that `readFloats` does not go on to read plain floats.
    // Commands leave `m_context.field` null, but their category kNone has no quantizer and has
    // returned above.
    if (quantizer->bits > BI_BinIn::kMaxBits || (isDirection && count < 3)) {
        BI_FAIL(nullptr, "Bad quantization of field %s", m_context.field->getName().c_str());
    } else if (isDirection) {
        BI_AnimValue direction;
        if (!BI_AnimDecoder::readDirection(m_in, count, quantizer->bits, direction))
            fail();
        floats = direction.floats;
    } else {
        for (size_t i = 0; i < count; ++i)
            floats[i] = m_in.readQuantizedFloat(quantizer->min[i], quantizer->max[i], quantizer->bits);
    }
    return true;
}

int32_t BI_BinParser::readInteger()
{
    // Without parameters in force the table's category is ignored, and even a linear or index
    // field takes 32 bits.
    const BI_Category category = m_quantization.top() ? m_context.coding.quantCategory : BI_Category::kNone;
    if (category == BI_Category::kLinear)
        return readLinearInteger();
    if (category == BI_Category::kIndex)
        return readIndex();
    if (category != BI_Category::kNone && mayWarn())
        OS_LOG_WARNING(nullptr, "Bad quantization type %d for SFInt32", static_cast<int>(category));
    const uint32_t value = m_in.readValue(32, "value");
    checkInput();
    return static_cast<int32_t>(value);
}

int32_t BI_BinParser::readLinearInteger()
{
    const BI_FieldCoding& coding = m_context.coding;
    // The sum is formed in double and saturated, so a large code or an open lower bound cannot
    // overflow. With min -1, code 5 gives 4.
    const auto value = UT_saturate<int32_t>(m_in.readValue(coding.bits, "vq") + double{coding.min});
    if (checkInput() && value > double{coding.max} && mayWarn())
        OS_LOG_WARNING(nullptr, "Quantizing integer value %d outside template range", value);
    return value;
}

/// Code 0 is the -1 that ends a face or a line.
int32_t BI_BinParser::readIndex()
{
    // Worked out once and kept in the context, which the elements of a list share.
    if (!m_context.indexBits)
        m_context.indexBits = findIndexBits();
    if (!m_context.indexBits)
        return 0;
    const uint32_t code = m_in.readValue(*m_context.indexBits, "vq");
    checkInput();
    // Unsigned subtraction wraps code 0 to all ones, which the cast turns into -1; code 5 gives
    // index 4.
    return static_cast<int32_t>(code - 1);
}

/// The width follows from the list that is indexed: for "coordIndex", the first field of the node in "coord".
std::optional<int> BI_BinParser::findIndexBits()
{
    const std::string& name = m_context.field->getName();
    const size_t suffix = name.find("Index");
    if (suffix == std::string::npos) {
        BI_FAIL(kAssertion, "Bad field name %s in Index quantization", name.c_str());
        return {};
    }
    const std::string holderName = name.substr(0, suffix);
    const auto* holder = m_context.node->getFieldAs<SG_SFNode>(holderName);
    const SG_Node* indexed = holder ? holder->getValue() : nullptr;
    // The count is taken as it stands now, so the indexed node has to be read before the indices.
    const auto* list = indexed ? SG_fieldCast<SG_MField>(indexed->getField(0)) : nullptr;
    if (!list) {
        BI_FAIL(kAssertion, "no field associated with field %sIndex", holderName.c_str());
        return {};
    }
    // One code more than there are elements, for the -1: 4 points need codes 0 to 4 and so 3 bits.
    // Widening first keeps the addition from overflowing.
    return BI_BinIn::bitsNeeded(int64_t{list->getCount()} + 1);
}

void BI_BinParser::visitSFString(SG_SFString& field)
{
    if (field.getKind() == SG_Type::kSFScript)
        return readScriptField(field);
    // The order of the tests matters: the isOD bit exists for URLs alone, and asking for it first
    // would take a bit from other strings.
    if (field.getKind() != SG_Type::kSFURL || !m_in.readBool("isOD"))
        return readString(field);
    const uint32_t id = m_in.readValue(10, "ODid");
    if (checkInput())
        field.setValue("od:" + std::to_string(id));
}

void BI_BinParser::readString(SG_SFString& field)
{
    const uint32_t length = m_in.readSizedValue(5, "lengthBits", "length");
    // Checked before the buffer is made, so a short input cannot demand a huge allocation.
    if (!checkBytesLeft(length))
        return;
    std::string bytes(length, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(m_in.readValue(8, "value"));
    field.setValueWithLength(bytes);
}

void BI_BinParser::visitSFImage(SG_SFImage& field)
{
    const uint32_t width = m_in.readValue(12, "width");
    const uint32_t height = m_in.readValue(12, "height");
    const uint32_t components = m_in.readValue(2, "numComponents") + 1;
    // Sides up to 4095 and up to 4 components can ask for 67076100 bytes, which the input must
    // still hold before the pixels are allocated.
    if (!checkBytesLeft(uint64_t{width} * height * components))
        return;
    std::vector<uint8_t> pixels(size_t{width} * height * components);
    for (uint8_t& byte : pixels)
        byte = static_cast<uint8_t>(m_in.readValue(8, "pixel"));
    field.setValue(static_cast<int>(width), static_cast<int>(height), static_cast<int>(components), pixels);
}

bool BI_BinParser::checkBytesLeft(uint64_t count)
{
    // Dividing what is left avoids overflow in `count` times 8, and rounds down: 23 bits hold 2
    // whole bytes.
    if (checkInput() && count > m_in.getBitsLeft() / 8)
        BI_FAIL(nullptr, "Unexpected EOF");
    return m_isSound;
}

/// False, having read no more than its flag, when the list is not in the predictive form.
bool BI_BinParser::readPredictive(SG_MField& field)
{
    // The flag is in the stream just when the configuration says so; reading it otherwise would
    // eat the reserved bit of `readElements`. From here on the answer is true even after a fault,
    // so callers do not try the plain form.
    if (!m_config.usePredictiveMFFields || !m_in.readBool("usePredictive"))
        return false;
    const BI_QuantizationParameter* parameters = m_quantization.top();
    if (!parameters) {
        BI_FAIL(kAssertion, "cannot read a predictive MFField without a QP");
        return true;
    }
    // Values in commands have no node in their context, so for them the predictive form is a
    // fault.
    if (!m_context.node)
        OS_LOG_ERROR(nullptr, "NULL parentNode as parameter");
    if (!m_context.node || !m_predictive.decode(field, m_context.coding, *parameters))
        BI_FAIL(kAssertion, "failed in predictive MF Decoding");
    return true;
}

/// Empties the list and calls `readElement` for each element, in either of the two plain forms.
template <typename ReadElement>
void BI_BinParser::readElements(SG_MField& field, ReadElement readElement)
{
    m_in.readBool("reserved");
    field.clear();
    field.setIsDefault(false);
    if (m_in.readBool("isListDescription")) {
        while (m_isSound && !m_in.readBool("endFlag"))
            readElement();
        return;
    }
    const uint32_t count = m_in.readSizedValue(5, "nbBits", "numberOfFields");
    // Elements can take no bits at all when a quantizer's width is 0, so the input's length does
    // not limit the count; the budget does.
    if (checkInput() && !m_budget.spend(count))
        fail();
    for (uint32_t i = 0; i < count && m_isSound; ++i)
        readElement();
}

void BI_BinParser::visitMFField(SG_MField& field)
{
    if (readPredictive(field))
        return;
    const std::unique_ptr<SG_Field> element = field.newElementField();
    readElements(field, [&] {
        // Visited directly and not through `readField`, which keeps the list's context, and its
        // single warning, for all elements.
        element->accept(*this);
        if (m_isSound && !field.insertElementFromField(SG_MField::kLast, element.get()))
            BI_FAIL(kAssertion, "could not insert SFField in MFField");
    });
    field.pack();
}

// The lists that grow long are collected first and stored in one piece.

void BI_BinParser::visitMFFltVector(SG_MFFltVector& field)
{
    if (readPredictive(field))
        return;
    const auto components = static_cast<size_t>(field.getScalarsPerElement());
    std::vector<float> floats;
    readElements(field, [&] {
        const BI_Floats element = readFloats(components);
        for (size_t i = 0; i < components; ++i)
            floats.push_back(element[i]);
    });
    field.setValues(floats);
}

void BI_BinParser::visitMFInt32(SG_MFInt32& field)
{
    if (readPredictive(field))
        return;
    std::vector<int32_t> integers;
    readElements(field, [&] { integers.push_back(readInteger()); });
    field.setValues(integers);
}

void BI_BinParser::visitMFNode(SG_MFNode& field)
{
    if (readPredictive(field))
        return;
    readElements(field, [&] {
        const SG_NodeRef node = readNode();
        if (m_isSound && !field.appendNode(node.get()))
            BI_FAIL(kAssertion, "could not insert SFField in MFField");
    });
    field.pack();
    // Parameters that stood among these siblings end with the list. With two nodes open, entries
    // deeper than 2 are dropped and one at 2 stays in force.
    m_quantization.popTo(getDepth());
}
