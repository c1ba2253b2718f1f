/*
 * Copies values between scene graph fields and the library's MPJValue structures. getKind decides
 * which field types take part, and the code relies on that when it casts a field to its concrete
 * class. Reading fills a zeroed value, at once or element by element, and turns nodes into handles
 * of the bridge. Writing checks that the value fits before it calls the field's setter. A new node
 * is built by asking the library for its fields in turn, which can bring up further new nodes, so
 * Writer tracks the depth.
 */
#include "player/media/MPEGJDecoder/MPJValues.h"

#include "codec/Common/bifs/coding/BI_BinaryTemplate.h"
#include "general/os/OS_Debug.h"
#include "general/os/OS_Status.h"
#include "general/scenegraph/SG_NodeCreator.h"
#include "player/media/MPEGJDecoder/MPJScene.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// Types are one ahead of the name index, so type 118 asks for name 117.
constexpr uintptr_t kLastNodeType = 118;

/// The kind of a field's value, or of its elements; none for the types that MPEG-J does not have.
std::optional<MPJValueKind> getKind(SG_Type type)
{
    // Has to be kept out by hand, since its element type would map to kMPJBool. Other lists share
    // the kind of their elements: kMFVec3f gives kMPJVec3f, as kSFVec3f does.
    if (type == SG_Type::kMFBool)
        return {};
    switch (SG_isListType(type) ? SG_elementType(type) : type) {
    case SG_Type::kSFBool: return kMPJBool;
    case SG_Type::kSFColor: return kMPJColor;
    case SG_Type::kSFFloat: return kMPJFloat;
    case SG_Type::kSFInt32: return kMPJInt32;
    case SG_Type::kSFNode: return kMPJNode;
    case SG_Type::kSFRotation: return kMPJRotation;
    case SG_Type::kSFString: return kMPJString;
    case SG_Type::kSFTime: return kMPJTime;
    case SG_Type::kSFVec2f: return kMPJVec2f;
    case SG_Type::kSFVec3f: return kMPJVec3f;
    default: return {};
    }
}

// The cast is unchecked, so the caller must have settled the field's type first.
template <typename F>
const F& as(const SG_Field& field)
{
    return static_cast<const F&>(field);
}

template <typename F>
F& as(SG_Field& field)
{
    return static_cast<F&>(field);
}

void putFloats(std::span<const float> floats, MPJValue& value)
{
    std::ranges::copy(floats, value.floats);
}

MPJStatus putText(const std::string* text, MPJValue& value)
{
    // An empty string leaves the text null, and getText turns null back into an empty string when
    // writing.
    if (!text || text->empty())
        return kMPJOk;
    value.text = strdup(text->c_str());
    return value.text ? kMPJOk : kMPJOutOfMemory;
}

void putNode(MPJScene& bridge, SG_Node* node, MPJValue& value)
{
    if (!node)
        return;
    // Makes a new handle without searching for a known one, so reading a field twice gives two
    // handles for the same node.
    value.node.handle = bridge.addHandle(*node);
    value.node.id = node->getNodeId();
}

/// Fills a zeroed single value from a field that has a kind, or from one of its elements.
MPJStatus readSingle(MPJScene& bridge, const SG_Field& field, int index, MPJValue& value)
{
    const auto at = static_cast<size_t>(index);
    switch (field.getType()) {
    case SG_Type::kSFBool: value.boolean = as<SG_SFBool>(field).getValue(); break;
    case SG_Type::kSFFloat: value.floats[0] = as<SG_SFFloat>(field).getValue(); break;
    case SG_Type::kSFInt32: value.integer = as<SG_SFInt32>(field).getValue(); break;
    case SG_Type::kSFTime: value.time = as<SG_SFTime>(field).getValue(); break;
    case SG_Type::kSFVec2f: putFloats(as<SG_SFVec2f>(field).getValue(), value); break;
    case SG_Type::kSFVec3f: putFloats(as<SG_SFVec3f>(field).getValue(), value); break;
    case SG_Type::kSFColor: putFloats(as<SG_SFColor>(field).getValue(), value); break;
    case SG_Type::kSFRotation: putFloats(as<SG_SFRotation>(field).getValue(), value); break;
    case SG_Type::kSFString: return putText(&as<SG_SFString>(field).getValue(), value);
    case SG_Type::kSFNode: putNode(bridge, as<SG_SFNode>(field).getValue(), value); break;
    case SG_Type::kMFInt32: value.integer = as<SG_MFInt32>(field).getValues()[at]; break;
    case SG_Type::kMFTime: value.time = as<SG_MFTime>(field).getValues()[at]; break;
    case SG_Type::kMFString: return putText(as<SG_MFString>(field).getString(index), value);
    case SG_Type::kMFNode: putNode(bridge, as<SG_MFNode>(field).getNode(index), value); break;
    // Reached by lists of floats, vectors, colours and rotations: the callers let through only
    // types that getKind knows, and the other lists have their cases above. Floats that an element
    // does not use stay zero.
    default: putFloats(as<SG_MFFltVector>(field).getElement(index), value);
    }
    return kMPJOk;
}

MPJStatus readList(MPJScene& bridge, const SG_MField& list, MPJValue& value)
{
    value.isMultiple = 1;
    value.count = static_cast<uint32_t>(list.getCount());
    if (value.count == 0)
        return kMPJOk;
    // Zeroed because readSingle sets only the members its type uses. If one element fails, those
    // after it are still empty, and the caller can release the whole value through the count and
    // pointer already stored.
    value.elements = static_cast<MPJValue*>(calloc(value.count, sizeof(MPJValue)));
    if (!value.elements)
        return kMPJOutOfMemory;
    for (int index = 0; index < list.getCount(); ++index) {
        MPJValue& element = value.elements[index];
        element.kind = value.kind;
        element.count = 1;
        OS_TRY(readSingle(bridge, list, index, element));
    }
    return kMPJOk;
}

std::string getText(const MPJValue& value)
{
    return value.text ? value.text : "";
}

// A pointer to member yields a const reference here, so decay_t is needed to get a vector of plain
// values.
template <typename Get>
auto collect(std::span<const MPJValue> elements, Get get)
{
    std::vector<std::decay_t<std::invoke_result_t<Get, const MPJValue&>>> values(elements.size());
    std::ranges::transform(elements, values.begin(), get);
    return values;
}

void writeFloats(SG_MFFltVector& list, std::span<const MPJValue> elements)
{
    std::vector<float> floats;
    // Lays the scalars of the elements in one row: two kMFVec3f elements, at three scalars each,
    // become six floats. No elements make an empty list.
    for (const MPJValue& element : elements)
        floats.insert(floats.end(), element.floats, element.floats + list.getScalarsPerElement());
    list.setValues(floats);
}

MPJStatus writeList(SG_Field& field, std::span<const MPJValue> elements)
{
    switch (field.getType()) {
    case SG_Type::kMFInt32: as<SG_MFInt32>(field).setValues(collect(elements, &MPJValue::integer)); break;
    case SG_Type::kMFTime: as<SG_MFTime>(field).setValues(collect(elements, &MPJValue::time)); break;
    case SG_Type::kMFString: as<SG_MFString>(field).setValues(collect(elements, getText)); break;
    case SG_Type::kMFNode: OS_LOG_WARNING("mpegj", "MFNode stuff not yet implemented"); return kMPJFailed;
    default: writeFloats(as<SG_MFFltVector>(field), elements);
    }
    return kMPJOk;
}

// Settles what the casts and the span in write depend on. isMultiple and isSingleValue must
// differ: a list value for a single field makes both true and is refused. A count above 0 needs
// elements, while a count of 0 with null elements passes.
MPJStatus checkMatch(const SG_Field& field, const MPJValue& value)
{
    const SG_Type type = field.getType();
    const std::optional<MPJValueKind> kind = getKind(type);
    const bool isMultiple = value.isMultiple != 0;
    if (type == SG_Type::kSFImage || type == SG_Type::kMFImage || type == SG_Type::kMFBool)
        OS_LOG_WARNING("mpegj", "%s stuff not supported by MPEG-J !", field.getTypeName());
    else if (!kind)
        OS_LOG_WARNING("mpegj", "default case called!");
    else if (value.kind != *kind || isMultiple == field.isSingleValue()
             || (isMultiple && value.count > 0 && !value.elements))
        OS_LOG_ERROR("mpegj", "fieldValue doesn't match with SG_Type");
    else
        return kMPJOk;
    return kMPJFailed;
}

/// One write, with the new nodes that it has the library describe field by field.
class Writer {
public:
    explicit Writer(const MPJScene& bridge) : m_bridge(bridge) {}

    MPJStatus write(SG_Field& field, const MPJValue& value);

private:
    MPJStatus writeNode(SG_SFNode& field, const MPJNodeValue& value);
    MPJStatus writeExistingNode(SG_SFNode& field, MPJNodeHandle handle) const;
    MPJStatus writeNewNode(SG_SFNode& field, const MPJNodeValue& value);
    MPJStatus fill(SG_Node& node, const MPJNodeValue& description);

    const MPJScene& m_bridge;
    int m_depth = 0;
    bool m_isTooDeep = false; ///< As when an application's node contains itself. Ends the whole write.
};

MPJStatus Writer::write(SG_Field& field, const MPJValue& value)
{
    OS_TRY(checkMatch(field, value));
    switch (field.getType()) {
    case SG_Type::kSFBool: as<SG_SFBool>(field).setValue(value.boolean != 0); break;
    case SG_Type::kSFFloat: as<SG_SFFloat>(field).setValue(value.floats[0]); break;
    case SG_Type::kSFInt32: as<SG_SFInt32>(field).setValue(value.integer); break;
    case SG_Type::kSFTime: as<SG_SFTime>(field).setValue(value.time); break;
    case SG_Type::kSFVec2f: as<SG_SFVec2f>(field).setValueFromArray(value.floats); break;
    case SG_Type::kSFVec3f: as<SG_SFVec3f>(field).setValueFromArray(value.floats); break;
    case SG_Type::kSFColor: as<SG_SFColor>(field).setValueFromArray(value.floats); break;
    case SG_Type::kSFRotation: as<SG_SFRotation>(field).setValueFromArray(value.floats); break;
    case SG_Type::kSFString: as<SG_SFString>(field).setValueWithLength(getText(value)); break;
    case SG_Type::kSFNode: return writeNode(as<SG_SFNode>(field), value.node);
    default: return writeList(field, {value.elements, value.count});
    }
    return kMPJOk;
}

MPJStatus Writer::writeNode(SG_SFNode& field, const MPJNodeValue& value)
{
    switch (value.kind) {
    case kMPJExistingNode: return writeExistingNode(field, value.handle);
    case kMPJNewNode: return writeNewNode(field, value);
    default: OS_LOG_ERROR("mpegj", "Undefined kind of node (%d)", value.kind); return kMPJFailed;
    }
}

// A handle that is not found, 0 among them, sets the field to null. When the field already holds
// the node, the setter is not called at all.
MPJStatus Writer::writeExistingNode(SG_SFNode& field, MPJNodeHandle handle) const
{
    const MPJNode* known = m_bridge.findHandle(handle);
    if (!known)
        OS_LOG_WARNING("mpegj", "Got a null mpjnode !, set value of  SG_SFNode to NULL");
    else if (known->getNode() == field.getValue())
        return kMPJOk;
    return field.setValue(known ? known->getNode() : nullptr) ? kMPJOk : kMPJFailed;
}

MPJStatus Writer::writeNewNode(SG_SFNode& field, const MPJNodeValue& value)
{
    const std::string_view typeName =
        value.type <= kLastNodeType ? BI_BinaryTemplate::getNodeName(static_cast<int>(value.type) - 1) : "";
    if (typeName.empty()) {
        OS_LOG_ERROR("mpegj", "typeName==NULL");
        return kMPJFailed;
    }
    // m_depth rises by one for each level, so equality is enough to catch the limit. Once set, the
    // flag stops the field loop of each enclosing fill, so no later call gets to clear it.
    m_isTooDeep = m_depth == SG_Node::kMaxDepth;
    const SG_NodeRef node = m_isTooDeep ? nullptr : SG_NodeCreator().createNode(typeName);
    if (!node) {
        OS_LOG_ERROR("mpegj", "newNode creation failed");
        return kMPJFailed;
    }
    node->setNodeId(value.id);
    ++m_depth;
    // The node is filled before the field sees it, so a failure leaves the field's old value in
    // place. The depth is lowered before the status is tested, which keeps the count right on both
    // ways out.
    const MPJStatus status = fill(*node, value);
    --m_depth;
    OS_TRY(status);
    return field.setValue(node.get()) ? kMPJOk : kMPJFailed;
}

MPJStatus Writer::fill(SG_Node& node, const MPJNodeValue& description)
{
    for (int index = 0; index < node.getFieldCount() && !m_isTooDeep; ++index) {
        // Made anew for each field, so what the library put in it is released after each pass and
        // on the early return.
        MPJOwnedValue value;
        value.count = 1;
        if (const MPJStatus status = m_bridge.getNewFieldValue(description, index, value); status != kMPJOk) {
            OS_LOG_ERROR("mpegj", "doGetNewFieldValue failed");
            return status;
        }
        if (SG_Field* field = node.getField(index))
            write(*field, value); // A field whose value does not suit it keeps its default.
    }
    // The status of write is not looked at above, so this is how nesting that went too deep makes
    // the enclosing nodes fail as well.
    return m_isTooDeep ? kMPJFailed : kMPJOk;
}

} // namespace

MPJStatus MPJReadField(MPJScene& bridge, const SG_Field& field, MPJValue& value)
{
    MPJReleaseValue(&value);
    const std::optional<MPJValueKind> kind = getKind(field.getType());
    if (!kind) {
        OS_LOG_WARNING("mpegj", "fieldType not managed = (%d)", static_cast<int>(field.getType()));
        return kMPJFailed;
    }
    // The readers set only what they have and count on zeros elsewhere, as for the null text of an
    // empty string or the handle of a null node.
    std::memset(&value, 0, sizeof(value));
    value.kind = *kind;
    value.count = 1;
    return field.isSingleValue() ? readSingle(bridge, field, 0, value)
                                 : readList(bridge, as<SG_MField>(field), value);
}

MPJStatus MPJWriteField(const MPJScene& bridge, SG_Field& field, const MPJValue& value)
{
    // Each write gets its own Writer, so the depth starts at 0 and an earlier write that went too
    // deep has no effect.
    return Writer(bridge).write(field, value);
}
