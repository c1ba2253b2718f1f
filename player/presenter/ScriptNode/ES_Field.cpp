/*
 * Lets scripts read and set the scene's fields through wrappers. A request for writing clones the
 * field into a work copy, which getWorkField() then hands out for reads too, until commit() copies
 * it back to the scene. An element of a list has no field of its own and goes through its list by
 * index. Where a field or element holds a node, the wrapper also keeps wrappers for that node's
 * fields, one level deeper, so the wrappers form a tree that commit() walks from the leaves up.
 */
#include "player/presenter/ScriptNode/ES_Field.h"

namespace {

/// Converts a script's value to a single plain field as ECMAScript converts it; null, with the exception
/// pending, when the conversion throws. May run script code.
std::unique_ptr<SG_Field> toPlainField(JSContext* cx, SG_Type type, JS::HandleValue value)
{
    switch (type) {
    case SG_Type::kSFBool: return std::make_unique<SG_SFBool>("", JS::ToBoolean(value));
    case SG_Type::kSFString: {
        const auto text = ES_toText(cx, value);
        return text ? std::make_unique<SG_SFString>("", *text) : nullptr;
    }
    default: break;
    }
    // Only a conversion that throws fails, and the script may catch that.
    double number = 0;
    if (!JS::ToNumber(cx, value, &number)) {
        if (!JS_IsExceptionPending(cx))
            ES_ERROR("found a ES_%s with jsval <> %s !", SG_getTypeName(type),
                     type == SG_Type::kSFInt32 ? "INT" : "double");
        return nullptr;
    }
    // As the script's own integer operators convert: 3.7 gives 3, NaN 0, and 2^31 wraps to -2^31.
    if (type == SG_Type::kSFInt32)
        return std::make_unique<SG_SFInt32>("", JS::ToInt32(number));
    if (type == SG_Type::kSFFloat)
        return std::make_unique<SG_SFFloat>("", static_cast<float>(number));
    // Whatever type is left becomes a time, so types with a class of their own must not get here;
    // setJSValue() sorts them out first.
    return std::make_unique<SG_SFTime>("", number);
}

bool failNotFound(SG_Type type, const char* access)
{
    const char* name = SG_getTypeName(type);
    return ES_FAIL("%s_%s No related ES_%s found for this jsval!", name, access, name);
}

} // namespace

// Only text can fail here. A field of a type not listed leaves the value as it was and still
// returns true.
bool ES_readPlainValue(JSContext* cx, const SG_Field& field, JS::MutableHandleValue value)
{
    if (const auto* text = SG_fieldCast<SG_SFString>(&field))
        return ES_fromText(cx, text->getValue(), value);
    if (const auto* flag = SG_fieldCast<SG_SFBool>(&field))
        value.setBoolean(flag->getValue());
    else if (const auto* integer = SG_fieldCast<SG_SFInt32>(&field))
        value.setInt32(integer->getValue());
    else if (const auto* real = SG_fieldCast<SG_SFFloat>(&field))
        value.set(ES_number(real->getValue()));
    else if (const auto* time = SG_fieldCast<SG_SFTime>(&field))
        value.set(ES_number(time->getValue()));
    return true;
}

// Nodes may refer back to each other, so the depth bounds how far a script can descend. A field at
// exactly kMaxDepth still gets a wrapper, the next level gets null.
ES_Field::Ptr ES_Field::createField(SG_Field& field, int depth)
{
    if (depth <= SG_Node::kMaxDepth)
        return std::make_shared<ES_Field>(field, depth);
    ES_ERROR("ES_Field creation failed\n");
    return nullptr;
}

ES_Field::ES_Field(SG_Field& field, int depth)
    : m_type(field.getType()), m_depth(depth), m_field(&field), m_container(field.getContainer())
{
    if (m_type == SG_Type::kSFNode && !getNode())
        OS_LOG_WARNING("script", "ES_SFNode constructor, No SG_Node defined for SG_SFNode [%s]} ",
                       field.getName().c_str());
}

// The list must already be owned by a shared_ptr, or weak_from_this() gives an empty pointer. The
// element does not keep its list alive: once that has gone, getWorkField() returns null.
ES_Field::ES_Field(ES_Field& list, int index)
    : m_type(SG_elementType(list.m_type)),
      m_depth(list.m_depth),
      m_list(list.weak_from_this()),
      m_index(index)
{
    if (m_type == SG_Type::kSFNode && !getNode())
        OS_LOG_WARNING("script", "ES_SFNode constructor, No SG_Node defined for SG_SFNode Index[%i]} ",
                       index);
}

// A script may hold the object longer than the wrapper lives, so the object must lose its pointer
// to it.
ES_Field::~ES_Field()
{
    if (m_object.initialized())
        ES_bind(m_object, nullptr);
}

ES_Field::Ptr ES_Field::of(JSObject* object)
{
    ES_Field* wrapper = ES_classOf(object) ? ES_peekWrapper(object) : nullptr;
    return wrapper ? wrapper->weak_from_this().lock() : nullptr;
}

// For an element this returns the whole list's field, not the element's value. The index is
// checked on each access because the list may have shrunk: with three entries, index 2 passes and
// index 3 gives null.
SG_Field* ES_Field::getWorkField(Mode mode)
{
    if (isElement()) {
        const Ptr list = m_list.lock();
        auto* field = SG_fieldCast<SG_MField>(list ? list->getWorkField(mode) : nullptr);
        return field && m_index < field->getCount() ? field : nullptr;
    }
    // The Script node's own fields stay readable for its shutdown function.
    if (m_depth > 0 && m_field->getLifetime().hasEnded())
        return nullptr;
    if (mode == Mode::kWrite && !m_workCopy)
        m_workCopy = m_field->clone();
    return m_workCopy ? m_workCopy.get() : m_field;
}

void ES_Field::commit()
{
    // Every assignment may run this script again, which may change both collections.
    for (size_t i = m_nodeFields.size(); i-- > 0;) {
        // The collection may have shrunk meanwhile: if committing entry 2 of three empties it,
        // entries 1 and 0 are skipped. The Ptr keeps the wrapper alive should its own commit drop
        // it from the collection.
        if (i < m_nodeFields.size())
            Ptr(m_nodeFields[i])->commit();
    }
    // An element never has a work copy, since getWorkField() clones in the list. Its commit
    // therefore only reaches the fields of its node.
    if (m_type == SG_Type::kMFNode) {
        for (const auto& [index, element] : m_elements) // Entries are only ever added.
            element->commit();
    }
    // Taken out before the assignment, so that a script run by it starts from the field again and
    // a nested commit() does not write the same copy twice. A copy that may not be written is
    // discarded on return.
    const std::unique_ptr<SG_Field> copy = std::move(m_workCopy);
    // A script sets what its own node does not receive, and what other nodes do.
    if (copy && SG_receivesEvents(m_field->getScope()) == (m_depth > 0) && !m_field->getLifetime().hasEnded()
        && !m_field->copyFrom(copy.get()))
        ES_ERROR("%s refuses the value that the script gave it", m_field->getName().c_str());
}

// Made on first use and then kept, so a script gets the same object each time. The type must have
// a class, which both callers check beforehand.
JSObject* ES_Field::getObject(JSContext* cx)
{
    if (!m_object.initialized()) {
        JSObject* object = ES_findClass(m_type)->newObject(cx);
        if (!object) {
            ES_ERROR("unable to create related JSObject\n");
            return nullptr;
        }
        ES_bind(object, this);
        m_object.init(cx, object);
    }
    return m_object;
}

bool ES_Field::getJSValue(JSContext* cx, JS::MutableHandleValue value)
{
    if (!ES_findClass(m_type)) {
        const SG_Field* field = getWorkField(Mode::kRead);
        return field ? ES_readPlainValue(cx, *field, value) : failNotFound(m_type, "get");
    }
    if (m_type == SG_Type::kSFNode && !getNode()) {
        value.setNull();
        return true;
    }
    // A failed creation becomes null here and so returns false, unlike the empty node field above,
    // whose null is a valid result.
    value.setObjectOrNull(getObject(cx));
    return value.isObject();
}

bool ES_Field::setJSValue(JSContext* cx, JS::HandleValue value)
{
    if (const ES_Class* type = ES_findClass(m_type)) {
        const JS::RootedObject object(cx, getObject(cx));
        return object && type->assign(cx, object, value);
    }
    const auto converted = toPlainField(cx, m_type, value);
    if (!converted)
        return false;
    // Fetched only after the conversion, which may run script code that replaces the work copy or
    // ends the field's lifetime.
    SG_Field* copy = getWorkField(Mode::kWrite);
    return copy ? copy->copyFrom(converted.get()) : failNotFound(m_type, "set");
}

// The index is not checked here: a wrapper past the end is made and kept too, and finds its entry
// once the list has grown that far.
ES_Field::Ptr ES_Field::getElement(int index)
{
    if (!m_elements.contains(index))
        m_elements.emplace(index, std::make_shared<ES_Field>(*this, index));
    return m_elements.at(index);
}

SG_Node* ES_Field::getNode()
{
    const auto nodes = SG_getHeldNodes(getWorkField(Mode::kRead));
    return nodes.empty() ? nullptr : nodes[isElement() ? static_cast<size_t>(m_index) : 0];
}

bool ES_Field::setNode(SG_Node& node)
{
    const Ptr list = m_list.lock(); // It may own the field.
    SG_Field* field = getWorkField(Mode::kRead);
    if (!field)
        return ES_FAIL("SG_%s found for this object", isElement() ? "MFNode" : "SFNode");
    const bool stored = isElement() ? static_cast<SG_MFNode*>(field)->setNode(m_index, &node)
                                    : static_cast<SG_SFNode*>(field)->setValue(&node);
    if (stored)
        resetFieldList(getNode());
    return stored;
}

void ES_Field::resetFieldList(SG_Node* node)
{
    // Dropping a work copy may delete nodes and so run scripts: this wrapper is in order before that.
    const ES_FieldList former = std::exchange(m_nodeFields, {});
    m_listedNode = node;
}

ES_Field::Ptr ES_Field::getNodeField(const std::string& name, Mode mode)
{
    // The node may have been replaced since the last lookup, and wrappers for the former node's
    // fields must not answer for the new one.
    if (getNode() != m_listedNode.get())
        resetFieldList(getNode());
    if (!m_listedNode) {
        if (isElement())
            ES_ERROR("Can't find the related SG_Node (%s)\n", name.c_str());
        else
            ES_ERROR("Can't find the related %s\n", getWorkField(Mode::kRead) ? "SG_Node" : "SG_SFNode");
        return nullptr;
    }
    // A script may name an exposedField by its events too, as "set_x" and "x_changed".
    SG_Field* field = m_listedNode->getFieldByEventName(name);
    // Compared by field and not by name, so "x" and "set_x" share one wrapper, and with it one
    // work copy.
    if (const auto known = std::ranges::find(m_nodeFields, field, &ES_Field::getField);
        known != m_nodeFields.end())
        return *known;

    if (!field || !getWorkField(mode)) {
        ES_ERROR("Can't find the related SG_Field (%s)\n", name.c_str());
        return nullptr;
    }
    Ptr wrapper = createField(*field, m_depth + 1);
    if (wrapper)
        m_nodeFields.push_back(wrapper);
    return wrapper;
}
