/*
 * Converts an event of one type into outputs of many types, with a factor and an offset for each
 * channel. update() flattens the event into floats with readInput(), convert() cuts them into
 * records of one element each, and makeRecord() scales them. The send methods then take from each
 * record the leading channels that their type needs: a single output gets the first record, a list
 * output one element per record. A new input type needs its name in kInputs and, unless it is a
 * list of floats, a case in readInput().
 */
#include "player/presenter/behaviour/AV_Valuator.h"

#include "general/util/UT_Numbers.h"
#include "general/util/UT_OutputBuffer.h"
#include "general/util/UT_TextScanner.h"

#include <cstring>

namespace {

constexpr const char* kInputs[] = {"inSFBool",     "inSFColor",  "inMFColor",  "inSFFloat",
                                   "inMFFloat",    "inSFInt32",  "inMFInt32",  "inSFRotation",
                                   "inMFRotation", "inSFString", "inMFString", "inSFTime",
                                   "inSFVec2f",    "inMFVec2f",  "inSFVec3f",  "inMFVec3f"};

template <typename Value>
constexpr size_t kFloatsIn = std::tuple_size_v<Value>;
// A float is no tuple, so std::tuple_size_v cannot answer for it.
template <>
constexpr size_t kFloatsIn<float> = 1;

/// An event as a flat list of floats.
struct Input {
    std::vector<float> floats;
    size_t width = 1;
};

/// A signed decimal, as the outputs write it; what does not start with one reads as 0.
float readNumber(std::string_view text)
{
    // Takes the sign itself and then one number; the rest of the text is not read, so "-3.5 7"
    // gives -3.5.
    UT_TextScanner scanner(text);
    scanner.skipBlanks();
    const bool negative = scanner.accept('-');
    if (!negative)
        scanner.accept('+');
    const float magnitude = scanner.readFloat();
    return negative ? -magnitude : magnitude;
}

template <typename Field>
Input readSingle(const SG_Field& field)
{
    const auto& value = static_cast<const Field&>(field).getValue();
    // A number or a bool gives one float, so true becomes 1 and an SFTime is narrowed from double.
    // An SFVec2f gives two floats and a width of 2.
    if constexpr (std::is_arithmetic_v<typename Field::Value>)
        return {{static_cast<float>(value)}};
    else
        return {{value.begin(), value.end()}, value.size()};
}

Input readInput(const SG_Field& field)
{
    Input input;
    switch (field.getType()) {
    case SG_Type::kSFBool: return readSingle<SG_SFBool>(field);
    case SG_Type::kSFFloat: return readSingle<SG_SFFloat>(field);
    case SG_Type::kSFInt32: return readSingle<SG_SFInt32>(field);
    case SG_Type::kSFTime: return readSingle<SG_SFTime>(field);
    case SG_Type::kSFVec2f: return readSingle<SG_SFVec2f>(field);
    case SG_Type::kSFVec3f: return readSingle<SG_SFVec3f>(field);
    case SG_Type::kSFColor: return readSingle<SG_SFColor>(field);
    case SG_Type::kSFRotation: return readSingle<SG_SFRotation>(field);
    case SG_Type::kSFString: return {{readNumber(static_cast<const SG_SFString&>(field).getValue())}};
    case SG_Type::kMFInt32:
        for (const int32_t value : static_cast<const SG_MFInt32&>(field).getValues())
            input.floats.push_back(static_cast<float>(value));
        break;
    case SG_Type::kMFString:
        for (const SG_MFString::Value& text : static_cast<const SG_MFString&>(field).getValues())
            input.floats.push_back(text ? readNumber(*text) : 0);
        break;
    default:
        // The float lists share this branch, whatever the size of their elements. A type that is
        // not handled leaves no floats, and convert() then sends empty lists.
        if (const auto* list = dynamic_cast<const SG_MFFltVector*>(&field)) {
            input.floats.assign(list->getValues().begin(), list->getValues().end());
            input.width = static_cast<size_t>(list->getScalarsPerElement());
        }
        break;
    }
    return input;
}

std::string writeNumbers(std::span<const float> numbers)
{
    // That makes 4 times 20 characters and 3 blanks, 83 in all. A record with more channels would
    // need more room.
    std::array<char, 96> storage; // Four numbers of a sign, ten digits, a point and eight decimals.
    UT_OutputBuffer text(storage);
    for (const float& number : numbers) {
        if (&number != numbers.data())
            text.appendChar(' ');
        text.appendFloat(number);
    }
    return std::string(text.text());
}

} // namespace

template <typename Single, typename List>
void AV_Valuator::findOutputs(Outputs<Single, List>& outputs, const std::string& type)
{
    find(outputs.single, "outSF" + type);
    find(outputs.list, "outMF" + type);
}

OS_Status AV_Valuator::init()
{
    // The inputs are not kept as members, since update() is handed the field that changed. Names
    // that the node does not have are passed over.
    for (const char* name : kInputs) {
        if (SG_Field* input = getNode()->getFieldByName(name))
            input->addObserver(*this);
    }
    find(m_bool, "outSFBool");
    find(m_time, "outSFTime");
    findOutputs(m_colors, "Color");
    findOutputs(m_floats, "Float");
    findOutputs(m_integers, "Int32");
    findOutputs(m_rotations, "Rotation");
    findOutputs(m_texts, "String");
    findOutputs(m_vectors2, "Vec2f");
    findOutputs(m_vectors3, "Vec3f");
    for (size_t channel = 0; channel < kChannels; ++channel) {
        // The field names count from 1: channel 0 has factor1 and offset1.
        find(m_factors[channel], "factor" + std::to_string(channel + 1));
        find(m_offsets[channel], "offset" + std::to_string(channel + 1));
    }
    find(m_sum, "sum");
    return kOk;
}

void AV_Valuator::update(SG_Field* field)
{
    // The text fields of a node that is going notify once more.
    if (getNode()->isDeleted())
        return;
    const Input input = readInput(*field);
    convert(input.floats, input.width, SG_isListType(field->getType()));
}

AV_Valuator::Record AV_Valuator::makeRecord(std::span<const float> value, bool isList) const
{
    // An SFFloat of 5 with factors 1 and offsets 0 puts 5 in each channel, so a colour output
    // becomes 5, 5, 5. An MFFloat that holds just 5 fills channel 0 and leaves the others at their
    // offsets.
    const bool feedsEveryChannel = value.size() == 1 && !isList;
    Record record;
    for (size_t channel = 0; channel < kChannels; ++channel) {
        const size_t source = feedsEveryChannel ? 0 : channel;
        const float factor = m_factors[channel] ? m_factors[channel]->getValue() : 1;
        const float offset = m_offsets[channel] ? m_offsets[channel]->getValue() : 0;
        record[channel] = source < value.size() ? value[source] * factor + offset : offset;
    }
    // The sum is taken after scaling: an SFVec2f of 3 and 4 with factors 1 and offsets 0 gives 3,
    // 4, 0, 0 and then 7 in each channel.
    if (m_sum && m_sum->getValue())
        record.fill(record[3] + record[2] + record[1] + record[0]);
    return record;
}

template <typename Single, typename List>
void AV_Valuator::sendFloats(const Outputs<Single, List>& outputs, Records records)
{
    using Value = typename Single::Value;
    constexpr size_t kWidth = kFloatsIn<Value>;
    std::vector<float> floats;
    floats.reserve(records.size() * kWidth);
    for (const Record& record : records)
        floats.insert(floats.end(), record.begin(), record.begin() + kWidth);
    // The copy below reads the first kWidth floats as one Value, and an empty list has none.
    if (!records.empty()) {
        Value first;
        std::memcpy(&first, floats.data(), sizeof(first));
        send(outputs.single, first);
    }
    sendList(outputs.list, floats);
}

void AV_Valuator::sendIntegers(Records records)
{
    std::vector<int32_t> integers;
    for (const Record& record : records)
        integers.push_back(UT_saturate<int32_t>(record[0]));
    if (!records.empty())
        send(m_integers.single, integers.front());
    sendList(m_integers.list, integers);
}

void AV_Valuator::sendTexts(Records records, size_t width)
{
    std::vector<std::string> texts;
    // The width is the element size of the input, so a text holds as many numbers as the element
    // had: one for an SFFloat, three for an SFColor.
    for (const Record& record : records)
        texts.push_back(writeNumbers(std::span(record).first(width)));
    if (!records.empty())
        send(m_texts.single, texts.front());
    sendList(m_texts.list, texts);
}

/// The records are local, since any output may lead back here. An empty list sets only the list outputs.
void AV_Valuator::convert(std::span<const float> floats, size_t width, bool isList)
{
    std::vector<Record> records;
    // Steps from element to element: an MFVec2f of six floats has a width of 2 and gives three
    // records, from floats 0, 2 and 4. A width of 0 would never end the loop.
    for (size_t first = 0; first < floats.size(); first += width)
        records.push_back(makeRecord(floats.subspan(first, width), isList));

    if (!records.empty())
        send(m_bool, records.front()[0] != 0);
    sendFloats(m_colors, records);
    sendFloats(m_floats, records);
    sendIntegers(records);
    sendFloats(m_rotations, records);
    sendTexts(records, width);
    if (!records.empty())
        send(m_time, double{records.front()[0]});
    sendFloats(m_vectors2, records);
    sendFloats(m_vectors3, records);
}
