/*
 * Keeps the links between nodes and the fields that hold them. Each stored entry is matched by one
 * `addOwner` call on its node and one `removeOwner` call when the entry goes, so a node listed
 * twice has two. The reference that `removeOwner` returns is kept in a local, so that the node
 * outlives the update. Stores are checked with `mayLieBelow` before anything changes.
 */
#include "general/scenegraph/fields/SG_NodeFields.h"

#include "general/os/OS_Debug.h"
#include "general/scenegraph/SG_Scene.h"

SG_SFNode::SG_SFNode(std::string_view name) : SG_SField(kType, name) {}

SG_SFNode::SG_SFNode(std::string_view name, SG_Node* node) : SG_SFNode(name)
{
    setValue(node);
}

// The copy shares the node but not the scene: `m_scene` starts empty here, so the store leaves the
// node's scene alone.
SG_SFNode::SG_SFNode(const SG_SFNode& other) : SG_SField(other)
{
    setValue(other.m_node);
}

SG_SFNode::~SG_SFNode()
{
    releaseValue();
}

bool SG_SFNode::setValue(SG_Node* node)
{
    if (node && !node->mayLieBelow(getContainer()))
        return false;
    // The new owner is added before the old one is removed, so storing the node already held never
    // leaves it without a holder.
    if (node)
        node->addOwner(*this, m_scene.get());
    // `former` lives until the return, and so past `changed`.
    const SG_NodeRef former = m_node ? m_node->removeOwner(*this) : nullptr;
    m_node = node;
    changed();
    return true;
}

std::unique_ptr<SG_Field> SG_SFNode::clone() const
{
    return std::make_unique<SG_SFNode>(*this);
}

std::unique_ptr<SG_Field> SG_SFNode::cloneDeep(SG_NodeCopies& copies) const
{
    // The temporary reference from the node's `clone` lasts to the end of the full expression, by
    // which time the new field is an owner.
    return std::make_unique<SG_SFNode>(getName(), m_node ? m_node->clone(copies).get() : nullptr);
}

void SG_SFNode::setScene(SG_Scene* scene)
{
    m_scene = scene;
    if (m_node)
        m_node->setScene(scene);
}

void SG_SFNode::removeNode(SG_Node* node)
{
    // Null matches an empty field, which then notifies although nothing changes.
    if (node == m_node)
        setValue(nullptr);
    else
        OS_LOG_ERROR("Node", "removeNode: param is not matching value");
}

bool SG_SFNode::assign(const SG_Field& other)
{
    return setValue(static_cast<const SG_SFNode&>(other).m_node);
}

void SG_SFNode::releaseValue()
{
    setValue(nullptr);
}

SG_MFNode::SG_MFNode(std::string_view name) : SG_MField(kType, name) {}

SG_MFNode::SG_MFNode(const SG_MFNode& other) : SG_MField(other)
{
    setValues(other.m_nodes);
}

SG_MFNode::~SG_MFNode()
{
    clear();
}

int SG_MFNode::indexOf(const SG_Node* node) const
{
    const auto entry = std::ranges::find(m_nodes, node);
    return entry != m_nodes.end() ? static_cast<int>(entry - m_nodes.begin()) : -1;
}

bool SG_MFNode::insertNode(int index, SG_Node* node)
{
    // Comes before the index check, so null succeeds even with an index outside the list.
    if (!node)
        return true;
    const auto position = insertPosition(index);
    if (!position || !node->mayLieBelow(getContainer()))
        return false;
    m_nodes.insert(m_nodes.begin() + static_cast<ptrdiff_t>(*position), node);
    node->addOwner(*this, m_scene.get());
    changed();
    return true;
}

bool SG_MFNode::setNode(int index, SG_Node* node)
{
    const auto position = setPosition(index);
    if (!position || (node && !node->mayLieBelow(getContainer())))
        return false;
    // Setting index 4 in a list of two resizes it to five, with null at 2 and 3.
    if (*position >= m_nodes.size())
        m_nodes.resize(*position + 1);
    if (node)
        node->addOwner(*this, m_scene.get());
    SG_Node* replaced = std::exchange(m_nodes[*position], node);
    const SG_NodeRef former = replaced ? replaced->removeOwner(*this) : nullptr;
    changed();
    return true;
}

bool SG_MFNode::setValues(std::span<SG_Node* const> nodes)
{
    // Works on a copy, so `nodes` may view this field's own list. Deleted nodes are dropped before
    // the check, as they would fail it; one refused node then rejects the whole list. Null entries
    // stay.
    std::vector<SG_Node*> values(nodes.begin(), nodes.end());
    std::erase_if(values, [](const SG_Node* node) { return node && node->isDeleted(); });
    if (!std::ranges::all_of(values,
                             [this](SG_Node* node) { return !node || node->mayLieBelow(getContainer()); }))
        return false;

    // Holds the old nodes while the list is swapped, so one in both lists survives between losing
    // its old owner entry and gaining the new.
    std::vector<SG_NodeRef> former;
    former.reserve(m_nodes.size());
    for (SG_Node* node : std::exchange(m_nodes, std::move(values)))
        if (node)
            former.push_back(node->removeOwner(*this));
    for (SG_Node* node : m_nodes)
        if (node)
            node->addOwner(*this, m_scene.get());
    changed();
    return true;
}

std::unique_ptr<SG_Field> SG_MFNode::getElementField(int index) const
{
    // A null entry gives an empty field, not null. The returned field is itself an owner of the
    // node while it lives.
    return contains(index) ? std::make_unique<SG_SFNode>(std::string_view(), getNode(index)) : nullptr;
}

bool SG_MFNode::setElementFromField(int index, const SG_Field* field)
{
    const auto* element = SG_fieldCast<SG_SFNode>(field);
    return element && setNode(index, element->getValue());
}

bool SG_MFNode::insertElementFromField(int index, const SG_Field* field)
{
    const auto* element = SG_fieldCast<SG_SFNode>(field);
    return element && insertNode(index, element->getValue());
}

void SG_MFNode::clear()
{
    // Deleting a node runs its observers, so the list and all owner entries are in order before the first
    // goes.
    std::vector<SG_NodeRef> former;
    former.reserve(m_nodes.size());
    for (SG_Node* node : m_nodes)
        if (node)
            former.push_back(node->removeOwner(*this));
    m_nodes.clear();
}

bool SG_MFNode::pack()
{
    m_nodes.shrink_to_fit();
    return true;
}

std::unique_ptr<SG_Field> SG_MFNode::clone() const
{
    return std::make_unique<SG_MFNode>(*this);
}

std::unique_ptr<SG_Field> SG_MFNode::cloneDeep(SG_NodeCopies& copies) const
{
    auto copy = std::make_unique<SG_MFNode>(getName());
    // Positions may shift: A, null, B becomes a list of two.
    for (const SG_Node* node : m_nodes)
        if (node)
            copy->appendNode(node->clone(copies).get());
    return copy;
}

void SG_MFNode::setScene(SG_Scene* scene)
{
    m_scene = scene;
    for (SG_Node* node : m_nodes)
        if (node)
            node->setScene(scene);
}

void SG_MFNode::removeNode(SG_Node* node)
{
    // Null is ruled out first, since it would match the padding entries. Removing A from A, B, A
    // gives a count of 2 and leaves B, so two owner entries must go.
    const size_t count = node ? std::erase(m_nodes, node) : 0;
    if (count == 0) {
        OS_LOG_ERROR("MFNode", "removeNode: param is not inside value\n");
        return;
    }
    SG_NodeRef former;
    for (size_t i = 0; i < count; ++i)
        former = node->removeOwner(*this);
    changed();
}

bool SG_MFNode::assign(const SG_Field& other)
{
    return setValues(static_cast<const SG_MFNode&>(other).m_nodes);
}

void SG_MFNode::releaseValue()
{
    // Unlike the single-node field, this does not notify.
    clear();
}

void SG_MFNode::erase(size_t position)
{
    // Read before the erase, which moves the following entries down. The position must exist, as
    // it is not checked here.
    SG_Node* node = m_nodes[position];
    m_nodes.erase(m_nodes.begin() + static_cast<ptrdiff_t>(position));
    const SG_NodeRef former = node ? node->removeOwner(*this) : nullptr;
    changed();
}
