#pragma once

#include "general/scenegraph/fields/SG_MField.h"

// The two fields that hold nodes, and so are their owners. Both follow the same rules:
// - A stored node joins the field's scene; a field without a scene leaves the node's scene alone.
// - A node that loses its last holder is deleted after the observers have seen the new value.
// - A store is refused, with false and no change, when the node is deleted, when it would lie
//   below itself, or when the tree would grow deeper than `SG_Node::kMaxDepth`.

/// Holds one node or none. Observers are told once more when the field goes.
class SG_SFNode final : public SG_SField {
public:
    static constexpr SG_Type kType = SG_Type::kSFNode;

    explicit SG_SFNode(std::string_view name = {});
    SG_SFNode(std::string_view name, SG_Node* node);
    SG_SFNode(const SG_SFNode& other);
    ~SG_SFNode() override;

    [[nodiscard]] SG_Node* getValue() const { return m_node; }
    bool setValue(SG_Node* node);

    [[nodiscard]] std::unique_ptr<SG_Field> clone() const override;
    [[nodiscard]] std::unique_ptr<SG_Field> cloneDeep(SG_NodeCopies& copies) const override;
    void setScene(SG_Scene* scene) override;
    void removeNode(SG_Node* node) override;

private:
    friend std::span<SG_Node* const> SG_getHeldNodes(const SG_Field* field);

    bool assign(const SG_Field& other) override;
    void releaseValue() override;

    SG_Weak<SG_Scene> m_scene;
    SG_Node* m_node = nullptr;
};

/// Holds a list of nodes. Pads with null entries.
class SG_MFNode final : public SG_MField {
public:
    static constexpr SG_Type kType = SG_Type::kMFNode;

    explicit SG_MFNode(std::string_view name = {});
    SG_MFNode(const SG_MFNode& other);
    ~SG_MFNode() override;

    /// Valid until the next change, which any setter of the scene may cause. Entries may be null.
    [[nodiscard]] std::span<SG_Node* const> getValues() const { return m_nodes; }

    /// Null outside the list.
    [[nodiscard]] SG_Node* getNode(int index) const
    {
        return contains(index) ? m_nodes[static_cast<size_t>(index)] : nullptr;
    }

    /// The node's first position, or -1.
    [[nodiscard]] int indexOf(const SG_Node* node) const;

    /// Inserting null succeeds without a change.
    bool insertNode(int index, SG_Node* node);
    bool appendNode(SG_Node* node) { return insertNode(kLast, node); }
    bool setNode(int index, SG_Node* node);

    /// Leaves out nodes that are deleted.
    bool setValues(std::span<SG_Node* const> nodes);

    [[nodiscard]] int getCount() const override { return static_cast<int>(m_nodes.size()); }
    [[nodiscard]] std::unique_ptr<SG_Field> getElementField(int index) const override;
    bool setElementFromField(int index, const SG_Field* field) override;
    bool insertElementFromField(int index, const SG_Field* field) override;
    void clear() override;
    bool pack() override;
    [[nodiscard]] std::unique_ptr<SG_Field> clone() const override;

    /// Null entries are not carried over.
    [[nodiscard]] std::unique_ptr<SG_Field> cloneDeep(SG_NodeCopies& copies) const override;
    void setScene(SG_Scene* scene) override;

    /// Takes out every entry of the node, with one notification.
    void removeNode(SG_Node* node) override;

private:
    bool assign(const SG_Field& other) override;
    void releaseValue() override;
    void erase(size_t position) override;

    SG_Weak<SG_Scene> m_scene;
    std::vector<SG_Node*> m_nodes;
};

/// The entries of either class, which may be null; none for any other field or for null.
[[nodiscard]] inline std::span<SG_Node* const> SG_getHeldNodes(const SG_Field* field)
{
    if (const auto* single = SG_fieldCast<SG_SFNode>(field))
        return {&single->m_node, 1};
    if (const auto* list = SG_fieldCast<SG_MFNode>(field))
        return list->getValues();
    return {};
}
