#pragma once

#include "general/scenegraph/SG_Node.h"
#include "general/scenegraph/SG_Reservation.h"
#include "general/scenegraph/SG_StringTable.h"

/// DEF names to nodes. The entry of a deleted node gives null.
using SG_DEFTable = SG_StringTable<SG_WeakNode>;

/// Copies a source field into a destination field whenever the source changes, but only once in
/// each cascade of its scene; that is what ends a cycle of routes.
///
/// Owned by its scene once added. When either node is deleted the route stays, inert, until it is
/// removed. It may be destroyed at any time, also by what its own delivery sets off.
class SG_Route final : public SG_Observer {
public:
    SG_Route() = default;
    ~SG_Route() override;

    /// Joins two fields of one type, whatever their scopes; false for null or differing types.
    /// The name may be empty. The nodes are null for the routes that carry IS mappings.
    bool connect(std::string_view defName, SG_Node* srcNode, SG_Node* dstNode, SG_Field* srcField,
                 SG_Field* dstField);

    /// Resolves the four names, allowing "x_changed" and "set_x" for a field "x", checks the scopes,
    /// connects and takes `scene` as the route's own. Fails without a message.
    bool connectByName(std::string_view defName, std::string_view srcNodeName, std::string_view srcFieldName,
                       std::string_view dstNodeName, std::string_view dstFieldName, const SG_DEFTable& nodes,
                       SG_Scene* scene);

    /// Why `connectByName` would fail with these names, as a phrase for a message.
    [[nodiscard]] static std::string describeFailure(std::string_view srcNodeName,
                                                     std::string_view srcFieldName,
                                                     std::string_view dstNodeName,
                                                     std::string_view dstFieldName, const SG_DEFTable& nodes);

    [[nodiscard]] bool isConnected() const { return m_connected && m_srcField && m_dstField; }

    /// Empty when the route has none.
    [[nodiscard]] const std::string& getDEFName() const;
    void setDEFName(std::string_view name);

    /// Null for an end that is deleted.
    [[nodiscard]] SG_Node* getSrcNode() const
    {
        return m_srcField.isExpired() && !m_watchesSrcNode ? nullptr : m_srcNode;
    }
    [[nodiscard]] SG_Node* getDstNode() const
    {
        return m_dstField.isExpired() && !m_watchesDstNode ? nullptr : m_dstNode;
    }
    [[nodiscard]] SG_Field* getSrcField() const { return m_srcField.get(); }
    [[nodiscard]] SG_Field* getDstField() const { return m_dstField.get(); }

    /// The DEF names of the nodes and the names of the fields; empty for what is missing.
    [[nodiscard]] std::string_view getSrcNodeName() const;
    [[nodiscard]] std::string_view getDstNodeName() const;
    [[nodiscard]] std::string_view getSrcFieldName() const;
    [[nodiscard]] std::string_view getDstFieldName() const;

    /// A route owns the rest of its chain. Only its scene may relink a route that has been added.
    [[nodiscard]] SG_Route* getNext() const { return m_next.get(); }
    void setNext(std::unique_ptr<SG_Route> next);

    /// A route without a scene delivers nothing.
    void setScene(SG_Scene* scene);

    /// Allows another delivery in the current cascade.
    void rearm() { m_lastCascade = kNever; }

    void nodeDeleted(SG_Node* node) override;
    void update(SG_Field* field) override;
    /// The fields' lines at 1; from 2 on the observers of the destination, one step less far.
    void fetch(int depth) const override;

    /// For `SG_Weak`.
    [[nodiscard]] const SG_Lifetime& getLifetime() const { return m_lifetime; }

private:
    friend class SG_Scene;

    static constexpr int64_t kNever = -1;

    class Delivery;

    SG_WeakField m_srcField;
    SG_WeakField m_dstField;
    SG_Weak<SG_Scene> m_scene;
    int64_t m_lastCascade = kNever;
    SG_Reservation m_reservation; // For the largest value that it has copied.
    // An end that holds its field learns of its deletion from the field, which then expires; any other end
    // is watched for it.
    SG_Node* m_srcNode = nullptr;
    SG_Node* m_dstNode = nullptr;
    std::unique_ptr<std::string> m_defName; // Most routes have none.
    std::unique_ptr<SG_Route> m_next;
    SG_Route* m_previous = nullptr;
    SG_Lifetime m_lifetime;
    bool m_connected = false;
    bool m_watchesSrcNode = false;
    bool m_watchesDstNode = false;
};
