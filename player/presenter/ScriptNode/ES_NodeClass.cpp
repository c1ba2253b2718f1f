// SFNode, whose properties are the fields of the node that it refers to.

#include "player/presenter/ScriptNode/ES_ArrayClass.h"

namespace {

using Mode = ES_Field::Mode;

// Returns a share of the wrapper, which keeps the field's wrapper alive while the caller reads or
// writes through it. An object without a wrapper refers to no field and gives null.
ES_Field::Ptr SFNode_getField(JSObject* object, const std::string& name, Mode mode)
{
    if (const ES_Field::Ptr wrapper = ES_Field::of(object))
        return wrapper->getNodeField(name, mode);
    ES_ERROR("Related SG_SFNode  not found!\n");
    return nullptr;
}

bool toString(const ES_Call& call)
{
    const ES_Field::Ptr wrapper = ES_Field::of(call.self);
    // A script can call this function on an object of another class, and getNode is meant for node
    // values only, so the class is compared first.
    const SG_Node* node = ES_classOf(call.self) == call.data && wrapper ? wrapper->getNode() : nullptr;
    if (!node)
        return call.give("Unknown");
    // getField is null for an element of a list, so the type name of the node stands in for the
    // field name.
    return call.give((wrapper->isElement() ? node->getTypeName() : wrapper->getField()->getName()) + "{}");
}

constexpr ES_Method kMethods[] = {{"toString", toString}};

/// A failed access is logged, and the script goes on.
class NodeClass final : public ES_Class {
public:
    constexpr NodeClass() : ES_Class("SFNode", kMethods) {}

    ES_Access getProperty(JSContext* cx, JS::HandleObject object, const ES_Key& key,
                          JS::MutableHandleValue value) const override
    {
        if (key.index) {
            ES_ERROR("Id is not a string!\n");
            return ES_Access::kOrdinary;
        }
        const ES_Field::Ptr field = SFNode_getField(object, key.name, Mode::kRead);
        // A name that is no field of the node is left to the engine, which can still find an
        // ordinary property of that name.
        return field ? ES_doneIf(field->getJSValue(cx, value)) : ES_Access::kOrdinary;
    }

    ES_Access setProperty(JSContext* cx, JS::HandleObject object, const ES_Key& key,
                          JS::HandleValue value) const override
    {
        if (key.index)
            return ES_Access::kOrdinary;
        // ES_mayIgnoreFailure is asked only after the assignment has failed.
        if (const ES_Field::Ptr field = SFNode_getField(object, key.name, Mode::kWrite))
            return ES_doneIf(field->setJSValue(cx, value) || ES_mayIgnoreFailure(cx));
        ES_ERROR("SFNode_getField failed!");
        return ES_Access::kOrdinary;
    }

    bool assign(JSContext*, JS::HandleObject object, JS::HandleValue value) const override
    {
        // The reference holds the node during the assignment. In a script line such as n = n.next,
        // the new node may be held only through the old value, which setNode replaces. A value
        // without a node gives false and changes nothing.
        const SG_NodeRef node = SFNode_getNode(value);
        const ES_Field::Ptr wrapper = ES_Field::of(object);
        return node && wrapper && wrapper->setNode(*node);
    }

private:
    bool hasConstructor() const override { return false; }
};

constexpr NodeClass kNodeClass;

} // namespace

const ES_Class& ES_getNodeClass()
{
    return kNodeClass;
}

// The pointer carries no ownership, so a caller that goes on to change fields must take an
// SG_NodeRef first, as assign does. The class is tested before toObject, which requires an object.
SG_Node* SFNode_getNode(const JS::Value& value)
{
    if (const auto wrapper = kNodeClass.isInstance(value) ? ES_Field::of(&value.toObject()) : nullptr)
        return wrapper->getNode();
    ES_ERROR("No Private data defined for this object");
    return nullptr;
}
