// MFBool, MFFloat, MFInt32, MFString and MFTime, whose elements are plain values.

#include "general/util/UT_Text.h"
#include "player/presenter/ScriptNode/ES_ArrayClass.h"

namespace {

using Mode = ES_Field::Mode;

double numberOf(const JS::Value& value)
{
    // Anything but a number gives 0 without a conversion, so no code of the script runs here.
    return value.isNumber() ? value.toNumber() : 0;
}

/// Keeps the low 32 bits, so that a pixel such as 0xFF0000FF survives.
int32_t integerOf(const JS::Value& value)
{
    // 0xFF0000FF is 4278190335 and becomes -16776961, the same 32 bits with a sign. Fractions are
    // cut off, and NaN and the infinities give 0.
    return JS::ToInt32(numberOf(value));
}

/// The bytes of text in a list with `added` more; so few that a full list could repeat them are not counted.
size_t countText(const SG_MField& list, size_t added)
{
    size_t bytes = added;
    const auto* texts = SG_fieldCast<SG_MFString>(&list);
    // Skipping the sum for short texts spares a walk through the whole list at each assignment.
    // When it is made, an element about to be replaced still counts, so the result is an upper
    // bound.
    if (texts && added > ES_ArrayClass::kMaxTextBytes / SG_MField::kMaxPaddedCount) {
        for (const SG_MFString::Value& text : texts->getValues())
            bytes += text ? text->size() : 0;
    }
    return bytes;
}

std::string quote(std::string_view text)
{
    // The leading space separates the elements of a printed list. The text a"b comes out as "a\"b"
    // after that space.
    std::string quoted = " \"";
    for (const char c : text)
        quoted.append(c == '"' ? "\\" : "").push_back(c);
    return quoted + '"';
}

// A bound array writes its elements to the SG_MField behind it; an unbound one has them as
// ordinary properties of the proxy's store, beside a "length" that is kept up here.
class ScalarArrayClass final : public ES_ArrayClass {
public:
    using ES_ArrayClass::ES_ArrayClass;

    ES_Access setProperty(JSContext* cx, JS::HandleObject array, const ES_Key& key,
                          JS::HandleValue value) const override
    {
        if (!key.index) {
            if (key.name == "length")
                return ES_doneIf(setLength(cx, array, value));
            ES_ERROR("Id is not an Int value");
            return ES_Access::kOrdinary;
        }
        if (!checkIndex(*key.index))
            return ES_Access::kFailed;
        // The wrong type is logged but throws nothing: kOrdinary sends the value to the store, and
        // the list keeps its element. MFString is exempt because its values are converted to text
        // below.
        if (getType() != SG_Type::kMFString && !isElement(value)) {
            ES_ERROR("*vp (value pointed is not a %s value",
                     getType() == SG_Type::kMFBool ? "boolean" : "double");
            return ES_Access::kOrdinary;
        }
        // The length grows first, and kOrdinary then lets the handler put the element into the
        // store. If the length cannot be set, the element is not written either.
        if (!ES_isBound(array))
            return growLength(cx, array, *key.index + 1) ? ES_Access::kOrdinary : ES_Access::kFailed;

        // For the other types the text is empty but present, so a missing text means that the
        // conversion failed. Each step below runs only if the one before it succeeded, so a
        // refused text leaves the list unwritten.
        const auto text = getType() == SG_Type::kMFString ? ES_toText(cx, value) : "";
        SG_MField* list = text ? getList(array, Mode::kWrite) : nullptr;
        return ES_doneIf(list && checkText(countText(*list, text->size()))
                         && store(*list, *key.index, value, *text));
    }

private:
    [[nodiscard]] bool isElement(const JS::Value& value) const
    {
        // MFInt32 accepts any number, also 2.7, which integerOf later cuts to 2.
        if (getType() == SG_Type::kMFString)
            return value.isString();
        return getType() == SG_Type::kMFBool ? value.isBoolean() : value.isNumber();
    }

    static bool growLength(JSContext* cx, JS::HandleObject array, int count)
    {
        JS::RootedValue length(cx);
        if (!JS_GetProperty(cx, array, "length", &length))
            return false;
        // The length can grow but not shrink: writing index 4 to an array of length 2 makes it 5,
        // writing index 0 leaves it 2. A length that is no number counts as 0.
        length.set(ES_number(std::max<double>(numberOf(length), count)));
        return JS_SetProperty(cx, array, "length", length);
    }

    /// A value of another type counts as zero.
    static bool store(SG_MField& list, int index, const JS::Value& value, std::string_view text)
    {
        // `text` matters for MFString alone, `value` for the other four. The last cast is
        // unchecked and relies on the list being one of the five types of kClasses.
        if (auto* flags = SG_fieldCast<SG_MFBool>(&list))
            return flags->setValue(index, value.isTrue());
        if (auto* integers = SG_fieldCast<SG_MFInt32>(&list))
            return integers->setValue(index, integerOf(value));
        if (auto* floats = SG_fieldCast<SG_MFFloat>(&list))
            return floats->setValue(index, static_cast<float>(numberOf(value)));
        if (auto* times = SG_fieldCast<SG_MFTime>(&list))
            return times->setValue(index, numberOf(value));
        return static_cast<SG_MFString&>(list).setString(index, text);
    }

    // Stricter than an assignment to an element: for MFString the argument must already be a
    // string.
    bool checkArgument(unsigned, const JS::Value& value) const override { return isElement(value); }

    bool readElement(JSContext* cx, ES_Field&, const SG_MField& list, int index,
                     JS::MutableHandleValue value) const override
    {
        // Reading past the end does not fail the script's access: it is logged, and the value of a
        // new element field is returned.
        if (const auto element = list.getElementField(index))
            return ES_readPlainValue(cx, *element, value);
        ES_ERROR("%s_getProperty, %s!", getName(),
                 getType() == SG_Type::kMFString ? "no property defined" : "out of bound");
        return ES_readPlainValue(cx, *list.newElementField(), value);
    }

    bool setElements(JSContext* cx, JS::HandleObject array, JS::HandleValueVector elements) const override
    {
        // The values are built in a field of their own and copied at the end, so a text that fails
        // or is too much leaves the array as it was. The running sum covers the texts of all
        // elements together.
        const auto values = SG_Field::makeField(getType());
        size_t textBytes = 0;
        for (size_t i = 0; i < elements.length(); ++i) {
            const auto text = elements[i].isString() ? ES_toText(cx, elements[i]) : "";
            if (!text || !checkText(textBytes += text->size()))
                return false;
            store(static_cast<SG_MField&>(*values), static_cast<int>(i), elements[i], *text);
        }
        SG_MField* list = getList(array, Mode::kWrite);
        return list && list->copyFrom(values.get());
    }

    bool newElement(JSContext* cx, JS::MutableHandleValue element) const override
    {
        return ES_readPlainValue(cx, *SG_Field::makeField(SG_elementType(getType())), element);
    }

    std::optional<std::string> format(JSContext* cx, JS::HandleValue element) const override
    {
        // The number 1.5 is printed as " 1.500000" in a float or time array and as " 1" in an
        // integer one.
        switch (getType()) {
        case SG_Type::kMFBool: return element.isTrue() ? " true" : " false";
        case SG_Type::kMFInt32: return UT_format(" %d", integerOf(element));
        case SG_Type::kMFString: break;
        default: return UT_format(" %.6f", numberOf(element));
        }
        // In a string array an undefined element prints as an empty quoted text, and another value
        // that is no string prints nothing. A null result is left for a failed conversion.
        if (!element.isString())
            return element.isUndefined() ? quote("") : "";
        const auto text = ES_toText(cx, element);
        return text ? std::optional(quote(*text)) : std::nullopt;
    }
};

// These objects last as long as the program, so the addresses that proxies and hosts keep of them
// stay valid.
constexpr ScalarArrayClass kClasses[] = {
    {SG_Type::kMFBool, "MFBool", "    "},   {SG_Type::kMFFloat, "MFFloat", "    "},
    {SG_Type::kMFInt32, "MFInt32", "    "}, {SG_Type::kMFString, "MFString", "   "},
    {SG_Type::kMFTime, "MFTime", " "},
};

} // namespace

const ES_Class* ES_findScalarArrayClass(SG_Type type)
{
    // Null means that the type is not one of these five. Otherwise the result points into
    // kClasses, so the same type gives the same address each time.
    const auto found = std::ranges::find(kClasses, type, &ES_ArrayClass::getType);
    return found != std::end(kClasses) ? found : nullptr;
}
