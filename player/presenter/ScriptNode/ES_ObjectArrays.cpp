// MFVec2f, MFVec3f, MFRotation, MFColor and MFNode, whose elements are objects.

#include "player/presenter/ScriptNode/ES_ArrayClass.h"
#include "player/presenter/ScriptNode/ES_VectorClass.h"

namespace {

using Mode = ES_Field::Mode;

/// An element assigned past the end grows the list, whose elements up to it take the default value.
class ObjectArrayClass final : public ES_ArrayClass {
public:
    using ES_ArrayClass::ES_ArrayClass;

    ES_Access setProperty(JSContext* cx, JS::HandleObject array, const ES_Key& key,
                          JS::HandleValue value) const override
    {
        // The length comes before the test for a wrapper, so it is passed to setLength for free
        // arrays too. The other assignments need a field behind the array.
        if (!key.index && key.name == "length")
            return ES_doneIf(setLength(cx, array, value));
        if (!ES_isBound(array))
            return ES_doneIf(ES_FAIL("No private Data defined, can't perform action"));
        if (!getList(array, Mode::kWrite))
            return ES_Access::kFailed;
        if (!key.index)
            return ES_Access::kOrdinary;
        // Index and element are both checked before anything is stored, so a refused assignment
        // does not grow the list.
        if (!checkIndex(*key.index) || !checkElement(value))
            return ES_Access::kFailed;
        if (holdsNodes())
            return ES_doneIf(storeNode(array, *key.index, SFNode_getNode(value)));
        const auto values = readVector(cx, value);
        return ES_doneIf(values && storeVector(array, *key.index, *values));
    }

    // An array without a wrapper, or one whose field is gone, counts as empty.
    int countElements(JSObject* array) const override
    {
        const auto* list = SG_fieldCast<SG_MField>(ES_workFieldOf(array, Mode::kRead));
        return list ? list->getCount() : 0;
    }

    std::optional<std::string> toString(JSContext* cx, JS::HandleObject array) const override
    {
        // Node lists must not reach the base class's text, since format below reads vectors.
        if (!holdsNodes())
            return ES_ArrayClass::toString(cx, array);
        const SG_Field* field = ES_workFieldOf(array, Mode::kRead);
        return field ? field->getName() + "{}" : "Unknown";
    }

private:
    [[nodiscard]] bool holdsNodes() const { return getType() == SG_Type::kMFNode; }
    [[nodiscard]] const ES_Class& elementClass() const { return *ES_findClass(SG_elementType(getType())); }
    // Valid only while holdsNodes() is false: the element class of MFNode is no vector class.
    // Callers test that first.
    [[nodiscard]] const ES_VectorClass& vectorClass() const
    {
        return ES_VectorClass::of(SG_elementType(getType()));
    }

    // A value that is no object fails without a message; an object of the wrong class fails with
    // one.
    [[nodiscard]] bool checkElement(const JS::Value& value) const
    {
        return elementClass().isInstance(value)
               || (value.isObject() && ES_FAIL("Not a %s Object\n", elementClass().getName()));
    }

    bool checkArgument(unsigned position, const JS::Value& value) const override
    {
        return elementClass().isInstance(value)
               || (value.isObject()
                   && ES_FAIL("Arg[%u] Not a %s Object\n", position, elementClass().getName()));
    }

    /// What pads a list of this type.
    [[nodiscard]] ES_Vector defaultVector() const
    {
        // An empty list is made just to ask for its default. The cast holds for the vector types
        // alone. Components that the type lacks stay 0, such as the last two of an MFVec2f.
        const auto list = SG_Field::makeField(getType());
        ES_Vector values{};
        std::ranges::copy(static_cast<const SG_MFFltVector&>(*list).getDefaultElement(), values.begin());
        return values;
    }

    /// A missing element counts as the default.
    [[nodiscard]] std::optional<ES_Vector> readVector(JSContext* cx, JS::HandleValue element) const
    {
        return element.isObject() ? vectorClass().getValues(cx, &element.toObject()) : defaultVector();
    }

    // Values that the class does not accept are not an error to the script. In a list of 2,
    // assigning such values to element 1 leaves it as it was, while assigning them to element 4
    // still grows the list to 5, with the default in elements 2 to 4.
    bool storeVector(JSObject* array, int index, const ES_Vector& values) const
    {
        auto* list = SG_fieldCast<SG_MFFltVector>(getList(array, Mode::kWrite));
        if (!list)
            return false;
        const bool isAccepted = vectorClass().accepts(values);
        if (index < list->getCount() && !isAccepted)
            return true;
        std::array<float, 4> floats;
        std::ranges::copy(isAccepted ? values : defaultVector(), floats.begin());
        return list->setElement(index, floats);
    }

    bool storeNode(JSObject* array, int index, SG_Node* node) const
    {
        auto* list = SG_fieldCast<SG_MFNode>(getList(array, Mode::kWrite));
        if (!list)
            return false;
        // A null node leaves the list as it is and counts as success.
        if (!node)
            return true;
        if (index >= list->getCount())
            return list->setNode(index, node) || ES_FAIL("MFNode, the scene refuses that node there");
        // An existing element is changed through its wrapper, not in the list directly, because
        // the wrapper also keeps wrappers for the fields of its node and has to drop them when the
        // node changes.
        return ES_Field::of(array)->getElement(index)->setNode(*node);
    }

    bool readElement(JSContext* cx, ES_Field& wrapper, const SG_MField& list, int index,
                     JS::MutableHandleValue value) const override
    {
        value.setUndefined();
        // Reading past the end succeeds with undefined and makes no wrapper. Otherwise the value
        // comes from the element's own wrapper, so a later write to a component of a vector
        // reaches this list.
        return index >= list.getCount() || wrapper.getElement(index)->getJSValue(cx, value);
    }

    /// All are read before the list changes, since they may be the array's own in another order. An
    /// element that is missing or null has the default value, and a colour out of range keeps the one there
    /// was.
    bool setElements(JSContext* cx, JS::HandleObject array, JS::HandleValueVector elements) const override
    {
        // The references keep the nodes alive until setValues has returned, even if the list being
        // replaced was what held them.
        std::vector<SG_NodeRef> nodes;
        std::vector<float> floats;
        for (size_t i = 0; i < elements.length(); ++i) {
            const bool isMissing = elements[i].isNullOrUndefined();
            if (!isMissing && !checkElement(elements[i]))
                return false;
            if (holdsNodes()) {
                nodes.emplace_back(isMissing ? nullptr : SFNode_getNode(elements[i]));
                continue;
            }
            auto values = readVector(cx, elements[i]);
            // The interrupt check lets the host stop a script during a very long list.
            if (!values || !JS_CheckForInterrupt(cx))
                return false;
            // The replacement is taken by position: refused values at place i get what the field
            // holds at i, whichever element they came from.
            if (!vectorClass().accepts(*values))
                values = elementOf(array, static_cast<int>(i));
            const auto components = static_cast<ptrdiff_t>(vectorClass().getPropertyNames().size());
            // The floats lie end to end without padding, so three SFVec3f elements make nine.
            floats.insert(floats.end(), values->begin(), values->begin() + components);
        }
        SG_MField* list = getList(array, Mode::kWrite);
        if (!list)
            return false;
        if (!holdsNodes())
            return static_cast<SG_MFFltVector&>(*list).setValues(floats);
        std::vector<SG_Node*> held(nodes.size());
        std::ranges::transform(nodes, held.begin(), &SG_NodeRef::get);
        return static_cast<SG_MFNode&>(*list).setValues(held) || ES_FAIL("MFNode, the scene refuses a node");
    }

    /// The element as the field holds it now, or the default past its end.
    [[nodiscard]] ES_Vector elementOf(JSObject* array, int index) const
    {
        const auto* list = SG_fieldCast<SG_MFFltVector>(ES_workFieldOf(array, Mode::kRead));
        const auto floats = list ? list->getElement(index) : std::span<const float>();
        // An empty span means that there is no list or no element at that index.
        if (floats.empty())
            return defaultVector();
        ES_Vector values{};
        std::ranges::copy(floats, values.begin());
        return values;
    }

    // A vector element is a new free object with the default value, and a node element is null,
    // since SFNode has no constructor.
    bool newElement(JSContext* cx, JS::MutableHandleValue element) const override
    {
        if (holdsNodes()) {
            element.setNull();
            return true;
        }
        element.setObjectOrNull(vectorClass().create(cx, defaultVector()));
        return element.isObject();
    }

    // Each element brings its own leading space. A missing one is written as the default vector,
    // as readVector treats it.
    std::optional<std::string> format(JSContext* cx, JS::HandleValue element) const override
    {
        const auto values = readVector(cx, element);
        return values ? std::optional(" " + vectorClass().format(*values)) : std::nullopt;
    }
};

constexpr ObjectArrayClass kClasses[] = {
    {SG_Type::kMFVec2f, "MFVec2f", " "},        {SG_Type::kMFVec3f, "MFVec3f", " "},
    {SG_Type::kMFRotation, "MFRotation", "  "}, {SG_Type::kMFColor, "MFColor", " "},
    {SG_Type::kMFNode, "MFNode", " "},
};

} // namespace

// Null for a type that is not in the table, so the result must be tested before use.
const ES_Class* ES_findObjectArrayClass(SG_Type type)
{
    const auto found = std::ranges::find(kClasses, type, &ES_ArrayClass::getType);
    return found != std::end(kClasses) ? found : nullptr;
}
