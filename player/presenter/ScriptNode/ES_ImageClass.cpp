// SFImage: a width, a height, a component count and an MFInt32 with one integer for each pixel.

#include "general/util/UT_Numbers.h"
#include "general/util/UT_Text.h"
#include "player/presenter/ScriptNode/ES_ArrayClass.h"
#include "player/presenter/ScriptNode/ES_VectorClass.h"

namespace {

using Mode = ES_Field::Mode;

// The order is a contract: a position here is also the component number in dimensionsOf and
// setDimension, and the argument number of the constructor. "comp" is 2 in all of them. The three
// before kArray are integers; the one at kArray is an MFInt32 object and takes its own path
// everywhere.
constexpr const char* kComponents[] = {"x", "y", "comp", "array"};
constexpr size_t kArray = 3;

const ES_ArrayClass& pixelArrayClass()
{
    return ES_ArrayClass::of(SG_Type::kMFInt32);
}

std::array<int, kArray> dimensionsOf(const SG_SFImage& image)
{
    return {image.getValue().width, image.getValue().height, image.getValue().components};
}

// Gives null, after logging, when the object has no wrapper or its field is gone. Mode::kWrite
// makes the work copy if there is none yet, so ask for it only once the new value is known to be
// usable. The flag changes nothing but the spacing of the message.
SG_SFImage* findImage(JSObject* object, Mode mode, bool isFirstGetter = false)
{
    auto* image = SG_fieldCast<SG_SFImage>(ES_workFieldOf(object, mode));
    if (!image)
        ES_ERROR("Related SG_SFImage%snot found!\n", isFirstGetter ? "  " : " ");
    return image;
}

/// The first byte of a pixel is the most significant.
JSObject* pixelsToIntegers(JSContext* cx, const SG_SFImage::Value& image)
{
    const auto size = static_cast<size_t>(image.components);
    JS::RootedValueVector integers(cx);
    const int count = image.width * image.height;
    // The last index is checked before the vector is resized, so an image with more pixels than
    // the array class admits fails here.
    if (!pixelArrayClass().checkIndex(count - 1) || !integers.resize(static_cast<size_t>(count)))
        return nullptr;
    for (size_t i = 0; i < integers.length(); ++i) {
        uint32_t pixel = 0;
        // With 3 components, pixel 2 covers bytes 6 to 8, and the bytes 0x11, 0x22, 0x33 give
        // 0x112233.
        for (const uint8_t byte : std::span(image.pixels).subspan(i * size, size))
            pixel = pixel << 8 | byte;
        // With 4 components a first byte of 0x80 or more sets the sign bit, so 0xFF000000 reaches
        // the script as -16777216. ToUint32 in integersToPixels turns it back into the same bits.
        integers[i].setInt32(static_cast<int32_t>(pixel));
    }
    return pixelArrayClass().create(cx, integers);
}

/// Pixels that the integers do not supply are 0.
void integersToPixels(JS::HandleValueVector integers, SG_SFImage& image)
{
    const auto size = static_cast<size_t>(image.getValue().components);
    const std::span<uint8_t> bytes = image.getMutablePixels();
    for (size_t i = 0; i < bytes.size(); ++i) {
        // An integer that is not a number counts as one not supplied.
        const bool isGiven = i / size < integers.length() && integers[i / size].isNumber();
        const uint32_t pixel = isGiven ? JS::ToUint32(integers[i / size].toNumber()) : 0;
        // This takes the pixel apart in the order in which pixelsToIntegers builds it. With 3
        // components, byte 4 is the middle one of pixel 1: the shift is 8 * (3 - 1 - 1) = 8, which
        // takes 0x22 out of 0x112233.
        bytes[i] = static_cast<uint8_t>(pixel >> 8 * (size - 1 - i % size));
    }
}

// The integers are read first, so a value of the wrong type returns before a work copy is asked
// for. The image keeps its dimensions, and these decide how many pixels are filled: integers
// beyond them are ignored. A script that wants a larger image must therefore set x and y before
// the array.
bool setPixels(JSContext* cx, JS::HandleObject object, JS::HandleValue value)
{
    const JS::RootedObject array(cx, JS_Field_checkClass(value, pixelArrayClass()));
    if (!array)
        return ES_FAIL("Invalid type for array");
    JS::RootedValueVector integers(cx);
    if (!pixelArrayClass().getElements(cx, array, &integers))
        return false;
    SG_SFImage* image = findImage(object, Mode::kWrite);
    if (image)
        integersToPixels(integers, *image);
    return image != nullptr;
}

bool setDimension(JSObject* object, size_t component, const JS::Value& value)
{
    SG_SFImage* image = findImage(object, Mode::kWrite);
    if (!image)
        return false;
    // Only component 0 reports a value that is no number; the others fail without a message.
    if (!value.isNumber())
        return component == 0 && ES_FAIL("Unable to set the value!\n");
    // setValue takes all three dimensions, so the two that are not assigned are passed back as
    // they were. Assigning 5 to y of a 4 by 2 image with 3 components calls setValue(4, 5, 3).
    auto dimensions = dimensionsOf(*image);
    dimensions[component] = UT_saturate<int>(value.toNumber());
    return image->setValue(dimensions[0], dimensions[1], dimensions[2]);
}

// Reads through the properties and not the field, so one path serves bound and free objects. A 4
// by 2 image with 3 components gives "4 2 3 " followed by the text of the array.
bool toString(const ES_Call& call)
{
    std::string text;
    JS::RootedValue value(call.cx);
    for (const char* name : std::span(kComponents).first(kArray)) {
        double number = 0;
        if (!JS_GetProperty(call.cx, call.self, name, &value) || !JS::ToNumber(call.cx, value, &number))
            return false;
        text += UT_format("%d ", UT_saturate<int>(number));
    }
    if (!JS_GetProperty(call.cx, call.self, kComponents[kArray], &value))
        return false;
    const JS::RootedObject array(call.cx, JS_Field_checkClass(value, pixelArrayClass()));
    if (!array)
        return ES_FAIL("Invalid array argument");
    const auto pixels = pixelArrayClass().toString(call.cx, array);
    return pixels && call.give(text + *pixels);
}

constexpr ES_Method kMethods[] = {{"toString", toString}};

class ImageClass final : public ES_Class {
public:
    constexpr ImageClass() : ES_Class("SFImage", kMethods) {}

    ES_Access getProperty(JSContext* cx, JS::HandleObject object, const ES_Key& key,
                          JS::MutableHandleValue value) const override
    {
        const auto component = ES_findComponent(kComponents, key);
        // A free object keeps its components as ordinary properties, so a name is left to the
        // engine.
        if (!component || (!ES_isBound(object) && !key.index))
            return ES_Access::kOrdinary;
        // An index on a free object is turned into the name. That lookup comes back here without
        // an index and ends as kOrdinary above, so it goes no deeper than one level.
        if (!ES_isBound(object))
            return ES_doneIf(JS_GetProperty(cx, object, kComponents[*component], value));

        const SG_SFImage* image = findImage(object, Mode::kRead, *component == 0);
        if (!image)
            return ES_Access::kFailed;
        if (*component != kArray) {
            value.setInt32(dimensionsOf(*image)[*component]);
            return ES_Access::kDone;
        }
        // A failed conversion returns a null object, which becomes a null value and so counts as a
        // failure in the next line.
        value.setObjectOrNull(pixelsToIntegers(cx, image->getValue()));
        return ES_doneIf(value.isObject());
    }

    ES_Access setProperty(JSContext* cx, JS::HandleObject object, const ES_Key& key,
                          JS::HandleValue value) const override
    {
        const auto component = ES_findComponent(kComponents, key);
        if (!component || (!ES_isBound(object) && !key.index))
            return ES_Access::kOrdinary;
        // Redirects an index to the named property, as getProperty does, so both forms of access
        // reach the same stored value.
        if (!ES_isBound(object))
            return ES_doneIf(JS_SetProperty(cx, object, kComponents[*component], value));
        return ES_doneIf(*component == kArray ? setPixels(cx, object, value)
                                              : setDimension(object, *component, value));
    }

    bool assign(JSContext* cx, JS::HandleObject object, JS::HandleValue value) const override
    {
        return ES_copyComponents(cx, kComponents, object, value);
    }

    std::span<const char* const> getPropertyNames() const override { return kComponents; }

private:
    bool construct(const ES_Call& call) const override
    {
        if (!call.expectCount(std::size(kComponents))
            || !call.expectObject(kArray, pixelArrayClass(), "array"))
            return false;
        const JS::RootedObject image(call.cx, newObject(call.cx));
        for (unsigned i = 0; image && i < std::size(kComponents); ++i) {
            // The dimensions are stored as integers, with 0 where the argument supplies no number.
            // The array is stored as the object passed in, whose class expectObject has checked
            // above.
            const JS::RootedValue value(
                call.cx, i == kArray ? call.args[i] : JS::Int32Value(UT_saturate<int>(call.numberOr(i, 0))));
            if (!JS_SetProperty(call.cx, image, kComponents[i], value))
                return false;
        }
        return call.give(image);
    }
};

constexpr ImageClass kImageClass;

} // namespace

const ES_Class& ES_getImageClass()
{
    return kImageClass;
}
