/*
 * Turns the constant field declarations into live fields and finds types by name. makeField()
 * creates a field by its type, hands the default text to the setDefault() overload of its class,
 * then sets the scope and the default mark. The list overloads cut items off the front of the text
 * until none is left.
 */
#include "general/scenegraph/SG_NodeTypeTable.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Text.h"
#include "general/scenegraph/SG_Fields.h"

#include <limits>

namespace {

/// "I" is the largest finite value: infinity would print as a name and break dequantisation.
template <typename T>
T takeNumber(std::string_view& rest)
{
    // Shortens the caller's view, so that repeated calls walk through the list.
    const std::string_view item = OS_takeField(rest, ',');
    if (item == "I")
        return std::numeric_limits<T>::max();
    if (item == "-I")
        return std::numeric_limits<T>::lowest();
    if constexpr (std::is_integral_v<T>)
        return OS_parseInteger(item);
    else
        return static_cast<float>(OS_parseDouble(item));
}

template <typename T>
std::vector<T> readNumbers(std::string_view text)
{
    std::vector<T> numbers;
    while (!text.empty())
        numbers.push_back(takeNumber<T>(text));
    return numbers;
}

template <SG_Type Type, typename T>
void setDefault(SG_SFScalar<Type, T>& field, std::string_view text)
{
    // Anything but the exact text "TRUE" gives false.
    if constexpr (Type == SG_Type::kSFBool)
        field.setValue(text == "TRUE");
    else
        field.setValue(takeNumber<T>(text));
}

template <SG_Type Type, size_t Size>
void setDefault(SG_SFVector<Type, Size>& field, std::string_view text)
{
    field.setValueFromArray(readNumbers<float>(text));
}

void setDefault(SG_SFString& field, std::string_view text)
{
    field.setValue(OS_takeField(text, ' '));
}

void setDefault(SG_SFImage& field, std::string_view text)
{
    // Width and height are taken in statements of their own, since C++ leaves the order in which
    // arguments are evaluated open.
    const auto width = takeNumber<int32_t>(text);
    const auto height = takeNumber<int32_t>(text);
    field.setValue(width, height, takeNumber<int32_t>(text));
}

template <SG_Type Type, typename T>
void setDefault(SG_MFScalar<Type, T>& field, std::string_view text)
{
    field.setValues(readNumbers<T>(text));
}

void setDefault(SG_MFFltVector& field, std::string_view text)
{
    field.setValues(readNumbers<float>(text));
}

void setDefault(SG_MFString& field, std::string_view text)
{
    // The text "WALK,ANY" appends "WALK", then "ANY"; an empty text appends nothing.
    while (!text.empty())
        field.appendString(OS_takeField(text, ','));
}

/// False when the field is of none of the classes.
template <typename... Classes>
bool setDefaultOfAny(SG_Field& field, std::string_view text)
{
    // The fold stops at the first class that matches; the comma makes that term true whatever
    // setDefault() returns.
    return (
        (SG_isFieldClass<Classes>(field.getType()) && (setDefault(static_cast<Classes&>(field), text), true))
        || ...);
}

} // namespace

std::unique_ptr<SG_Field> SG_FieldDeclaration::makeField() const
{
    auto field = SG_Field::makeField(type, name);
    if (!field) {
        OS_LOG_ERROR("NodeCreator", "Reference to unknown field %.*s of type: %d", OS_VIEW_ARGS(name),
                     static_cast<int>(type));
        return nullptr;
    }
    // Without a text nothing is set or logged. A text for an unlisted class is logged, and the
    // field is still returned.
    if (defaultText
        && !setDefaultOfAny<SG_SFBool, SG_SFFloat, SG_SFTime, SG_SFInt32, SG_SFString, SG_SFVec2f, SG_SFVec3f,
                            SG_SFColor, SG_SFRotation, SG_SFImage, SG_MFInt32, SG_MFTime, SG_MFString,
                            SG_MFFltVector>(*field, *defaultText))
        OS_LOG_ERROR("NodeCreator", "Skipping initial value of field %.*s", OS_VIEW_ARGS(name));
    field->setScope(scope);
    field->setIsDefault(true);
    return field;
}

std::optional<int> SG_NodeTypeTable::find(std::string_view name)
{
    // Built at first use. The keys view names in the constant table, which lives as long as the
    // program.
    static const auto indices = [] {
        std::unordered_map<std::string_view, int> byName;
        int index = 0;
        for (const SG_NodeType& type : getTypes())
            byName.emplace(type.name, index++);
        return byName;
    }();
    const auto entry = indices.find(name);
    return entry != indices.end() ? std::optional(entry->second) : std::nullopt;
}
