/*
 * Gives scripts the components of vectors, rotations and colours, which live in one of two places.
 * A free object keeps them as ordinary named properties, while a bound one reads and writes the
 * floats of a scene field through its wrapper. The property hooks first turn a key into a
 * component number and then choose between the two places. Construction, copying and the value
 * methods work through the script properties instead, so they need not know which kind of object
 * they hold.
 */
#include "player/presenter/ScriptNode/ES_VectorClass.h"

#include "general/util/UT_Text.h"

namespace {

using Mode = ES_Field::Mode;

// NaN fails both comparisons, so it is refused just as 1.5 is.
bool isIntensity(double number)
{
    return number >= 0 && number <= 1;
}

// The span points into the field itself, so writing through it changes the field but tells nobody.
// The index counts only for the list types and must lie within the list: with three scalars per
// element, index 2 gives the floats 6 to 8.
std::span<float> floatsOf(SG_Field& field, int index)
{
    switch (field.getType()) {
    case SG_Type::kSFVec2f: return static_cast<SG_SFVec2f&>(field).getMutableValue();
    case SG_Type::kSFVec3f: return static_cast<SG_SFVec3f&>(field).getMutableValue();
    case SG_Type::kSFColor: return static_cast<SG_SFColor&>(field).getMutableValue();
    case SG_Type::kSFRotation: return static_cast<SG_SFRotation&>(field).getMutableValue();
    default: break;
    }
    auto& list = static_cast<SG_MFFltVector&>(field);
    const auto size = static_cast<size_t>(list.getScalarsPerElement());
    return list.getMutableValues().subspan(static_cast<size_t>(index) * size, size);
}

} // namespace

// A name that is not found gives the distance to the end, which equals names.size(), so one range
// check turns away both an unknown name and an index such as 3 on an SFVec3f.
std::optional<size_t> ES_findComponent(std::span<const char* const> names, const ES_Key& key)
{
    const auto component =
        static_cast<size_t>(key.index ? *key.index : std::ranges::find(names, key.name) - names.begin());
    return component < names.size() ? std::optional(component) : std::nullopt;
}

bool ES_copyComponents(JSContext* cx, std::span<const char* const> names, JS::HandleObject target,
                       JS::HandleValue source)
{
    if (!source.isObject())
        return ES_FAIL("Not an Object\n");
    const JS::RootedObject object(cx, &source.toObject());
    // All are read first, since the source may be the target itself.
    JS::RootedValueVector values(cx);
    if (!values.resize(names.size()))
        return false;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!JS_GetProperty(cx, object, names[i], values[i]))
            return false;
    }
    // A refused component is skipped only if ES_mayIgnoreFailure allows it. Otherwise the copy
    // stops here, and the components before it stay written.
    for (size_t i = 0; i < names.size(); ++i) {
        if (!JS_SetProperty(cx, target, names[i], values[i]) && !ES_mayIgnoreFailure(cx))
            return false;
    }
    return true;
}

// A colour that setValues refuses does not make this null, because setValues reports success for
// it.
JSObject* ES_VectorClass::create(JSContext* cx, const ES_Vector& values) const
{
    const JS::RootedObject object(cx, newObject(cx));
    return object && setValues(cx, object, values) ? object.get() : nullptr;
}

// Places beyond the class's own components stay 0, so an SFVec2f gives {x, y, 0, 0}. A property
// that the object lacks is undefined and converts to NaN rather than failing. Reading and
// converting may run script code, hence the rooted source and value.
std::optional<ES_Vector> ES_VectorClass::getValues(JSContext* cx, JSObject* object) const
{
    const JS::RootedObject source(cx, object);
    JS::RootedValue value(cx);
    ES_Vector values{};
    for (size_t i = 0; i < m_components.size(); ++i) {
        if (!source || !JS_GetProperty(cx, source, m_components[i], &value)
            || !JS::ToNumber(cx, value, &values[i]))
            return std::nullopt;
    }
    return values;
}

// A colour out of range is logged and leaves the object untouched, yet the result is true: false
// is kept for a property that could not be set.
bool ES_VectorClass::setValues(JSContext* cx, JS::HandleObject object, const ES_Vector& values) const
{
    if (!accepts(values))
        return true;
    for (size_t i = 0; i < m_components.size(); ++i) {
        const JS::RootedValue value(cx, ES_number(values[i]));
        if (!JS_SetProperty(cx, object, m_components[i], value))
            return false;
    }
    return true;
}

// Only colours are checked. The test covers the unused fourth place too, which passes because
// getValues and construct leave it at 0.
bool ES_VectorClass::accepts(const ES_Vector& values) const
{
    return m_type != SG_Type::kSFColor || std::ranges::all_of(values, isIntensity)
           || ES_FAIL("Values out of Boundaries (r=%f,g=%f,b=%f)\n", values[0], values[1], values[2]);
}

// Six decimals each, parted by single blanks: {1, 0.5} of an SFVec2f becomes "1.000000 0.500000".
std::string ES_VectorClass::format(const ES_Vector& values) const
{
    std::string text;
    for (size_t i = 0; i < m_components.size(); ++i)
        text += UT_format("%s%f", i > 0 ? " " : "", values[i]);
    return text;
}

bool ES_VectorClass::construct(const ES_Call& call) const
{
    // Missing arguments keep these defaults, and for a rotation that is no turn about the z axis.
    // SFRotation(1, 0) therefore gives 1 0 1 0.
    ES_Vector values = m_type == SG_Type::kSFRotation ? ES_Vector{0, 0, 1, 0} : ES_Vector{};
    if (m_type == SG_Type::kSFRotation && of(SG_Type::kSFVec3f).isInstance(call.args.get(0))) {
        const auto rotation = constructRotation(call);
        return rotation && call.give(create(call.cx, *rotation));
    }
    for (unsigned i = 0; i < m_components.size(); ++i)
        values[i] = call.numberOr(i, values[i]);
    return call.give(create(call.cx, values));
}

// SFRotation(axis, angle) and SFRotation(fromVector, toVector). A missing angle is 0.
std::optional<ES_Vector> ES_VectorClass::constructRotation(const ES_Call& call)
{
    const ES_VectorClass& vectors = of(SG_Type::kSFVec3f);
    const auto axis = vectors.getValues(call.cx, &call.args[0].toObject());
    if (!axis)
        return std::nullopt;
    // The second argument decides the form: a vector makes the first one the start direction, and
    // anything else is taken as the angle about it.
    if (!vectors.isInstance(call.args.get(1)))
        return ES_Vector{(*axis)[0], (*axis)[1], (*axis)[2], call.numberOr(1, 0)};
    const auto to = vectors.getValues(call.cx, &call.args[1].toObject());
    if (!to)
        return std::nullopt;
    return ES_rotationBetween(*axis, *to);
}

// The runs of blanks are part of the messages.
bool ES_VectorClass::failNotFound(const ES_Field* wrapper, bool isFirstGetter) const
{
    // Skipping the first letter of the name turns "SFColor" into "FColor", which makes
    // "SG_MFColor" for an element of a list. The wrapper may be null, and then the message for a
    // single value is used.
    const bool isRotation = m_type == SG_Type::kSFRotation;
    if (wrapper && wrapper->isElement())
        return ES_FAIL("Related SG_M%s%snot found!\n", getName() + 1, isRotation ? "  " : " ");
    const char* gap = isRotation ? (isFirstGetter ? "  " : " ") : (isFirstGetter ? " " : "    ");
    return ES_FAIL("Related SG_%s%snot found!\n", getName(), gap);
}

ES_Access ES_VectorClass::getProperty(JSContext* cx, JS::HandleObject object, const ES_Key& key,
                                      JS::MutableHandleValue value) const
{
    const auto component = ES_findComponent(m_components, key);
    if (!component)
        return ES_Access::kOrdinary;
    // On a free object only an index needs help: v[1] is looked up as "y". A name is left to the
    // ordinary lookup.
    if (!ES_isBound(object))
        return key.index ? ES_doneIf(JS_GetProperty(cx, object, m_components[*component], value))
                         : ES_Access::kOrdinary;

    const ES_Field::Ptr wrapper = ES_Field::of(object);
    // The wrapper is used unchecked once a field is found, so a field must never come without one.
    SG_Field* field = ES_workFieldOf(object, Mode::kRead);
    if (!field)
        return ES_doneIf(failNotFound(wrapper.get(), *component == 0));
    value.set(ES_number(floatsOf(*field, wrapper->getIndex())[*component]));
    return ES_Access::kDone;
}

ES_Access ES_VectorClass::setProperty(JSContext* cx, JS::HandleObject object, const ES_Key& key,
                                      JS::HandleValue value) const
{
    const auto component = ES_findComponent(m_components, key);
    if (!component)
        return ES_Access::kOrdinary;
    // Bound objects take the value straight into the field, while a free one only has its index
    // translated to a name, as in getProperty.
    if (ES_isBound(object))
        return ES_doneIf(writeComponent(object, *component, value));
    return key.index ? ES_doneIf(JS_SetProperty(cx, object, m_components[*component], value))
                     : ES_Access::kOrdinary;
}

bool ES_VectorClass::writeComponent(JSObject* object, size_t component, const JS::Value& value) const
{
    // An element makes no work copy: while its list has none, the write reaches the scene at once.
    const ES_Field::Ptr wrapper = ES_Field::of(object);
    const bool isElement = wrapper && wrapper->isElement();
    SG_Field* field = ES_workFieldOf(object, isElement ? Mode::kRead : Mode::kWrite);
    if (!field)
        return failNotFound(wrapper.get(), false);
    // Nothing is converted here, so the string "1" is refused, although getValues would accept it.
    // Outside a list only component 0 logs this, and a refused y or z fails silently.
    if (!value.isNumber()) {
        if (isElement)
            ES_ERROR("Unable to set the value (not an number value)!\n");
        else if (component == 0)
            ES_ERROR("Unable to set the value!\n");
        return false;
    }
    // Only the component being written is tested, and before anything is stored, so a refused
    // value leaves the field as it was.
    if (m_type == SG_Type::kSFColor && !isIntensity(value.toNumber()))
        return ES_FAIL("Value Out Of Boundaries (%f)\n", value.toNumber());
    floatsOf(*field, wrapper->getIndex())[component] = static_cast<float>(value.toNumber());
    // Must follow the store, since a write through the span does not announce itself.
    field->changed();
    return true;
}

bool ES_VectorClass::assign(JSContext* cx, JS::HandleObject object, JS::HandleValue value) const
{
    return ES_copyComponents(cx, m_components, object, value);
}
