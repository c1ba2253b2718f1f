// MFVec2f, MFVec3f, MFRotation, MFColor and MFNode, whose elements are objects.

#include "player/presenter/ScriptNode/ES_ArrayClass.h"
#include "player/presenter/ScriptNode/ES_VectorClass.h"

namespace {

using Mode = ES_Field::Mode;

/// An assignment changes elements and never takes any away; a list of vectors grows, a list of nodes not.
class ObjectArrayClass final : public ES_ArrayClass {
public:
    using ES_ArrayClass::ES_ArrayClass;

    ES_Access setProperty(JSContext* cx, JS::HandleObject array, const ES_Key& key,
                          JS::HandleValue value) const override
    {
        if (key.name == "length")
            return ES_Access::kOrdinary;
        if (!ES_isBound(array))
            return ES_doneIf(ES_FAIL("No private Data defined, can't perform action"));
        if (!getList(array, Mode::kWrite))
            return ES_Access::kFailed;
        if (!key.index)
            return ES_Access::kOrdinary;
        if (!checkIndex(*key.index) || !checkElement(value))
            return ES_Access::kFailed;
        if (holdsNodes())
            return ES_doneIf(storeNode(array, *key.index, SFNode_getNode(value)));
        const auto values = readVector(cx, value);
        return ES_doneIf(values && storeVector(array, *key.index, *values));
    }

    int countElements(JSObject* array) const override
    {
        const auto* list = SG_fieldCast<SG_MField>(ES_workFieldOf(array, Mode::kRead));
        return list ? list->getCount() : 0;
    }

    std::optional<std::string> toString(JSContext* cx, JS::HandleObject array) const override
    {
        if (!holdsNodes())
            return ES_ArrayClass::toString(cx, array);
        const SG_Field* field = ES_workFieldOf(array, Mode::kRead);
        return field ? field->getName() + "{}" : "Unknown";
    }

private:
    [[nodiscard]] bool holdsNodes() const { return getType() == SG_Type::kMFNode; }
    [[nodiscard]] const ES_Class& elementClass() const { return *ES_findClass(SG_elementType(getType())); }
    [[nodiscard]] const ES_VectorClass& vectorClass() const
    {
        return ES_VectorClass::of(SG_elementType(getType()));
    }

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

    /// A missing element counts as zeros.
    [[nodiscard]] std::optional<ES_Vector> readVector(JSContext* cx, JS::HandleValue element) const
    {
        return element.isObject() ? vectorClass().getValues(cx, &element.toObject()) : ES_Vector{};
    }

    bool storeVector(JSObject* array, int index, const ES_Vector& values) const
    {
        auto* list = SG_fieldCast<SG_MFFltVector>(getList(array, Mode::kWrite));
        if (!list)
            return false;
        if (index < list->getCount() && !vectorClass().accepts(values))
            return true;
        std::array<float, 4> floats;
        std::ranges::copy(values, floats.begin());
        return list->setElement(index, floats);
    }

    bool storeNode(JSObject* array, int index, SG_Node* node) const
    {
        const SG_MField* list = getList(array, Mode::kWrite);
        if (!list)
            return false;
        if (!node || index >= list->getCount())
            return true;
        const ES_Field::Ptr element = ES_Field::of(array)->getElement(index);
        return element->setNode(*node);
    }

    bool readElement(JSContext* cx, ES_Field& wrapper, const SG_MField& list, int index,
                     JS::MutableHandleValue value) const override
    {
        value.setUndefined();
        return index >= list.getCount() || wrapper.getElement(index)->getJSValue(cx, value);
    }

    bool setElements(JSContext* cx, JS::HandleObject array, JS::HandleValueVector elements) const override
    {
        // All are read before any is written, since they may be the array's own in another order.
        std::vector<SG_NodeRef> nodes;
        std::vector<std::optional<ES_Vector>> vectors(holdsNodes() ? 0 : elements.length());
        for (size_t i = 0; i < elements.length(); ++i) {
            const bool isUsable = elements[i].isUndefined() || checkElement(elements[i]);
            if (holdsNodes())
                nodes.emplace_back(SFNode_getNode(elements[i]));
            else if (isUsable && !(vectors[i] = readVector(cx, elements[i])))
                return false;
        }
        for (size_t i = 0; i < elements.length(); ++i) {
            const auto index = static_cast<int>(i);
            if (holdsNodes() ? !storeNode(array, index, nodes[i].get())
                             : vectors[i] && !storeVector(array, index, *vectors[i]))
                return false;
        }
        return true;
    }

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

const ES_Class* ES_findObjectArrayClass(SG_Type type)
{
    const auto found = std::ranges::find(kClasses, type, &ES_ArrayClass::getType);
    return found != std::end(kClasses) ? found : nullptr;
}
