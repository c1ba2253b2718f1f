#pragma once

#include "general/scenegraph/SG_Observer.h"
#include "lumisto/mpegj.h"

#include <map>

class MPJNode;
class MPJScene;

/// Reports each change of one field to the MPEG-J library.
class MPJEventOutListener final : public SG_Observer {
public:
    MPJEventOutListener(MPJNode& node, int32_t outID) : m_node(node), m_outID(outID) {}

    void update(SG_Field* field) override;

private:
    MPJNode& m_node;
    int32_t m_outID;
};

/// What a node handle stands for: a scene node, whose fields go by their inID and outID, and the listeners on
/// them. Owned by its MPJScene and used under the scene's mutex. The calls on fields need the node.
class MPJNode final : public SG_Observer {
public:
    MPJNode(MPJScene& bridge, MPJNodeHandle handle, SG_Node& node);

    [[nodiscard]] MPJScene& getBridge() const { return m_bridge; }
    [[nodiscard]] MPJNodeHandle getHandle() const { return m_handle; }
    /// Null once it has been deleted.
    [[nodiscard]] SG_Node* getNode() const { return m_node; }

    /// Null, with an error in the log, when there is none.
    [[nodiscard]] SG_Field* findEventIn(int32_t inID) const;
    [[nodiscard]] SG_Field* findEventOut(int32_t outID) const;

    MPJStatus setField(int32_t inID, const MPJValue& value) const;
    /// Releases what the value held.
    MPJStatus getField(int32_t outID, MPJValue& value) const;

    void startListening(int32_t outID);
    void stopListening(int32_t outID);

    /// Forgets the node and ends the listeners.
    void detach();

    void nodeDeleted(SG_Node*) override { detach(); }
    void update(SG_Field*) override {}

private:
    MPJScene& m_bridge;
    MPJNodeHandle m_handle;
    SG_Node* m_node;
    std::map<int32_t, MPJEventOutListener> m_listeners;
};
