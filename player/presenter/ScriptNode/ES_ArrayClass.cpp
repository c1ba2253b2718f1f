/*
 * Gives scripts their list values: builds them, reads and sets their length, copies one over
 * another and turns them into text. A free array keeps its elements and a "length" in its store,
 * while a bound one reads and changes a list field through getList. Since getElements reads by way
 * of the properties a script sees, assign and toString work alike on both kinds. What depends on
 * the element type is left to virtual functions. Both getElements and setLength put a length
 * through checkIndex before they resize anything.
 */
#include "player/presenter/ScriptNode/ES_ArrayClass.h"

#include "general/util/UT_Numbers.h"

const ES_Class* ES_findArrayClass(SG_Type type)
{
    const ES_Class* found = ES_findScalarArrayClass(type);
    return found ? found : ES_findObjectArrayClass(type);
}

JSObject* ES_ArrayClass::create(JSContext* cx, const JS::HandleValueArray& elements) const
{
    // Rooted, as defining the elements below allocates and may start a garbage collection.
    const JS::RootedObject array(cx, newObject(cx));
    if (!array)
        return nullptr;
    const JS::RootedObject store(cx, ES_storeOf(array));
    const auto count = static_cast<uint32_t>(elements.length());
    for (uint32_t i = 0; i < count; ++i) {
        if (!JS_DefineElement(cx, store, i, elements[i], JSPROP_ENUMERATE)) {
            ES_ERROR("%s, Element %u definiton failed\n", getName(), i);
            return nullptr;
        }
    }
    // Permanent but still writable: a script cannot delete the length, while resizeStore can set
    // it later. Not being enumerable, it stays out of the store's enumerable keys.
    return JS_DefineProperty(cx, store, "length", count, JSPROP_PERMANENT) ? array.get() : nullptr;
}

bool ES_ArrayClass::construct(const ES_Call& call) const
{
    bool valid = true;
    // There is no early exit, so each argument is checked even after a bad one. Three good
    // arguments give an array of length 3, and none gives an empty one.
    for (unsigned i = 0; i < call.args.length(); ++i)
        valid &= checkArgument(i, call.args[i]);
    return valid && call.give(create(call.cx, call.args));
}

SG_MField* ES_ArrayClass::getList(JSObject* array, ES_Field::Mode mode) const
{
    auto* list = SG_fieldCast<SG_MField>(ES_workFieldOf(array, mode));
    if (!list)
        ES_ERROR("Related SG_%s%snot found!\n", getName(), m_gap);
    return list;
}

bool ES_ArrayClass::checkIndex(int index) const
{
    // Callers with a length pass length - 1, so an empty list asks about -1 and passes, and the
    // largest length allowed is kMaxPaddedCount itself.
    return index < SG_MField::kMaxPaddedCount || ES_FAIL("%s, index or length out of bound!", getName());
}

bool ES_ArrayClass::checkText(size_t bytes) const
{
    return bytes <= kMaxTextBytes || ES_FAIL("%s, too much text!", getName());
}

ES_Access ES_ArrayClass::getProperty(JSContext* cx, JS::HandleObject array, const ES_Key& key,
                                     JS::MutableHandleValue value) const
{
    // A free array's elements and length are plain properties of its store, and names such as
    // toString are found in the ordinary way, so both are left to the engine.
    if (!ES_isBound(array) || (!key.index && key.name != "length"))
        return ES_Access::kOrdinary;
    const SG_MField* list = getList(array, ES_Field::Mode::kRead);
    if (!list)
        return ES_Access::kFailed;
    if (key.index)
        return ES_doneIf(readElement(cx, *ES_Field::of(array), *list, *key.index, value));
    value.setInt32(list->getCount());
    return ES_Access::kDone;
}

bool ES_ArrayClass::getElements(JSContext* cx, JS::HandleObject array,
                                JS::MutableHandleValueVector elements) const
{
    JS::RootedValue length(cx);
    if (!JS_GetProperty(cx, array, "length", &length))
        return false;
    if (!length.isNumber() && m_type == SG_Type::kMFInt32)
        ES_ERROR("Invalid length type parameter");
    // A length that is no number counts as 0, and so does a negative one.
    const int count = length.isNumber() ? std::max(0, UT_saturate<int>(length.toNumber())) : 0;
    if (!checkIndex(count - 1) || !elements.resize(static_cast<size_t>(count)))
        return false;
    for (uint32_t i = 0; i < elements.length(); ++i) {
        // The interrupt check lets the engine stop a script in the middle of a very long list.
        if (!JS_CheckForInterrupt(cx) || !JS_GetElement(cx, array, i, elements[i]))
            return false;
    }
    return true;
}

bool ES_ArrayClass::assign(JSContext* cx, JS::HandleObject array, JS::HandleValue value) const
{
    if (!isInstance(value))
        return value.isObject() && ES_FAIL("Not a %s Object\n", getName());
    const JS::RootedObject source(cx, &value.toObject());
    JS::RootedValueVector elements(cx);
    // All elements are read before the first is written, so the source may be the array itself or
    // share its field.
    return getElements(cx, source, &elements) && setElements(cx, array, elements);
}

bool ES_ArrayClass::setLength(JSContext* cx, JS::HandleObject array, JS::HandleValue value) const
{
    double length = 0;
    if (!JS::ToNumber(cx, value, &length))
        return false;
    // NaN fails the second test.
    if (length < 0 || length != std::floor(length))
        return ES_FAIL("%s, invalid array length!", getName());
    const int count = UT_saturate<int>(length);
    if (!checkIndex(count - 1))
        return false;
    if (!ES_isBound(array))
        return resizeStore(cx, array, count);
    SG_MField* list = getList(array, ES_Field::Mode::kWrite);
    if (!list)
        return false;
    // Elements go one by one from the end, so a failure on the way leaves the list partly
    // shortened.
    while (list->getCount() > count) {
        if (!list->removeElement(SG_MField::kLast))
            return false;
    }
    if (list->getCount() == count)
        return true;
    // Elements of the list's own default value: for rotations that is not the single field's.
    if (auto* floats = SG_fieldCast<SG_MFFltVector>(list))
        return floats->setElement(count - 1, floats->getDefaultElement());
    return list->setElementFromField(count - 1, list->newElementField().get());
}

bool ES_ArrayClass::resizeStore(JSContext* cx, JS::HandleObject array, int count) const
{
    const JS::RootedObject store(cx, ES_storeOf(array));
    JS::RootedValue value(cx);
    if (!JS_GetProperty(cx, store, "length", &value))
        return false;
    const int former = value.isNumber() ? std::max(0, UT_saturate<int>(value.toNumber())) : 0;
    // At most one of the two loops runs. From 5 to 2 this one deletes elements 2, 3 and 4; from 2
    // to 4 the next one defines 2 and 3.
    for (int i = count; i < former; ++i) {
        if (!JS_CheckForInterrupt(cx) || !JS_DeleteElement(cx, store, static_cast<uint32_t>(i)))
            return false;
    }
    for (int i = former; i < count; ++i) {
        if (!JS_CheckForInterrupt(cx) || !newElement(cx, &value)
            || !JS_DefineElement(cx, store, static_cast<uint32_t>(i), value, JSPROP_ENUMERATE))
            return false;
    }
    value.setInt32(count);
    // Written last, so a failure in either loop leaves the former length in place.
    return JS_SetProperty(cx, store, "length", value);
}

std::optional<std::string> ES_ArrayClass::toString(JSContext* cx, JS::HandleObject array) const
{
    JS::RootedValueVector elements(cx);
    if (!getElements(cx, array, &elements))
        return std::nullopt;
    std::string text = "[";
    for (size_t i = 0; i < elements.length(); ++i) {
        const auto element = format(cx, elements[i]);
        if (!element || !checkText(text.size() + element->size()) || !JS_CheckForInterrupt(cx))
            return std::nullopt;
        // Each formatted element brings its own leading blank, so 1 and 2 grow the text from "["
        // to "[ 1" and "[ 1, 2", and the end makes it "[ 1, 2 ]". An empty list gives "[ ]".
        text.append(i > 0 ? "," : "").append(*element);
    }
    return text + " ]";
}

bool ES_ArrayClass::toStringMethod(const ES_Call& call)
{
    // The cast holds because kMethods is handed to the base only by ES_ArrayClass, so the data is
    // one of its objects. The class comes from the function, not from self, which may be any
    // object a script calls this on.
    const auto text = static_cast<const ES_ArrayClass&>(call.dataAs<ES_Class>()).toString(call.cx, call.self);
    return text && call.give(*text);
}
