/*
 * Translates the library's numbered events into fields of one scene node. Reads, writes and
 * listeners all find their field by counting through the node's fields, and a listener sends each
 * new value on through the bridge. Once the node is deleted, detach() leaves only the bridge and
 * the handle.
 */
#include "player/media/MPEGJDecoder/MPJNode.h"

#include "general/os/OS_Debug.h"
#include "general/scenegraph/SG_Node.h"
#include "player/media/MPEGJDecoder/MPJScene.h"
#include "player/media/MPEGJDecoder/MPJValues.h"

namespace {

/// The field at a position among those whose scope counts.
SG_Field* findField(const SG_Node& node, bool (*counts)(SG_Scope), int32_t position, const char* what)
{
    // Fields that are null or do not count use up no position: if fields 0, 2 and 3 count,
    // position 1 gives field 2. A negative position skips the loop and ends in the error.
    for (int index = 0; index < node.getFieldCount() && position >= 0; ++index) {
        SG_Field* field = node.getField(index);
        if (field && counts(field->getScope()) && position-- == 0)
            return field;
    }
    OS_LOG_ERROR("mpegj", "%s not found", what);
    return nullptr;
}

} // namespace

/// The library may end this listener from its callback, so nothing follows that.
void MPJEventOutListener::update(SG_Field*)
{
    MPJOwnedValue value;
    if (m_node.getField(m_outID, value) == kMPJOk)
        m_node.getBridge().notifyEventOut(m_node.getHandle(), m_outID, value);
}

MPJNode::MPJNode(MPJScene& bridge, MPJNodeHandle handle, SG_Node& node)
    : m_bridge(bridge), m_handle(handle), m_node(node.isDeleted() ? nullptr : &node)
{
    node.addObserver(*this);
}

SG_Field* MPJNode::findEventIn(int32_t inID) const
{
    return findField(*m_node, SG_receivesEvents, inID, "inID");
}

SG_Field* MPJNode::findEventOut(int32_t outID) const
{
    return findField(*m_node, SG_sendsEvents, outID, "outID");
}

MPJStatus MPJNode::setField(int32_t inID, const MPJValue& value) const
{
    SG_Field* field = findEventIn(inID);
    return field ? MPJWriteField(m_bridge, *field, value) : kMPJFailed;
}

MPJStatus MPJNode::getField(int32_t outID, MPJValue& value) const
{
    const SG_Field* field = findEventOut(outID);
    return field ? MPJReadField(m_bridge, *field, value) : kMPJFailed;
}

void MPJNode::startListening(int32_t outID)
{
    SG_Field* field = findEventOut(outID);
    if (!field)
        return;
    // A second request for the same outID adds no second observer. The field can keep a reference
    // to the listener because map entries do not move when others come or go.
    if (const auto [entry, isNew] = m_listeners.try_emplace(outID, *this, outID); isNew)
        field->addObserver(entry->second);
}

void MPJNode::stopListening(int32_t outID)
{
    if (findEventOut(outID))
        m_listeners.erase(outID);
}

void MPJNode::detach()
{
    stopObserving();
    m_listeners.clear();
    m_node = nullptr;
}
