#include "general/scenegraph/SG_Node.h"

#include "general/os/OS_Debug.h"
#include "general/scenegraph/SG_Proto.h"
#include "general/scenegraph/SG_Reservation.h"

namespace {

/// What `countLevelsAbove` answers when it meets the forbidden node.
constexpr int kCycle = -1;

constexpr size_t kCacheLine = 64;

/// A height too large to keep stays at the largest that is kept: heights may overstate, and no path that a
/// scene may hold comes near it.
uint16_t clampHeight(int height)
{
    return static_cast<uint16_t>(std::min<int>(height, UINT16_MAX));
}

const std::string& noName()
{
    static const std::string empty;
    return empty;
}

} // namespace

SG_Node::SG_Node(std::string_view typeName, int fieldCount) : SG_Node(SG_PermanentName{noName()}, fieldCount)
{
    m_typeName = SG_OwnedOrLent<std::string>(std::make_unique<const std::string>(typeName));
}

SG_Node::SG_Node(SG_PermanentName typeName, int fieldCount)
    : m_typeName(typeName.name),
      m_fields(static_cast<size_t>(std::clamp(fieldCount, 0, SG_Field::kMaxIndex + 1))),
      m_blockOffset(SG_FieldBlock::offsetOf(this))
{
    SG_NodeMemory::charge(SG_NodeMemory::estimate(m_fields.size()));
}

SG_Node::~SG_Node()
{
    SG_NodeMemory::discharge(SG_NodeMemory::estimate(m_fields.size()));
    // While this node's members are still there for the fields to look at.
    m_fields.clear();
}

const std::string& SG_Node::getDEFName() const
{
    return m_defName ? *m_defName : noName();
}

void SG_Node::setDEFName(std::string_view name)
{
    if (name.empty())
        m_defName.reset();
    else if (m_defName)
        m_defName->assign(name);
    else
        m_defName = std::make_unique<std::string>(name);
}

void* SG_Node::operator new(size_t size)
{
    return SG_FieldBlock::allocate(size);
}

void SG_Node::operator delete(SG_Node* node, std::destroying_delete_t)
{
    // The node and its fields give back their block with one count.
    const SG_FieldBlock::Batch blocks;
    const uint16_t offset = node->m_blockOffset;
    node->~SG_Node();
    SG_FieldBlock::free(node, offset);
}

void SG_Node::operator delete(void* memory)
{
    SG_FieldBlock::free(memory, SG_FieldBlock::offsetOf(memory));
}

SG_Field* SG_Node::getFieldByName(std::string_view name) const
{
    for (const auto& field : m_fields)
        if (field && (field->getName() == name || (!name.empty() && field->getAlias() == name)))
            return field.get();
    return nullptr;
}

SG_Field* SG_Node::getEventIn(std::string_view name) const
{
    constexpr std::string_view kPrefix = "set_";
    SG_Field* field = getFieldByName(name);
    if (!field && name.starts_with(kPrefix))
        field = getFieldByName(name.substr(kPrefix.size()));
    return field && SG_receivesEvents(field->getScope()) ? field : nullptr;
}

SG_Field* SG_Node::getEventOut(std::string_view name) const
{
    constexpr std::string_view kSuffix = "_changed";
    SG_Field* field = getFieldByName(name);
    if (!field && name.ends_with(kSuffix))
        field = getFieldByName(name.substr(0, name.size() - kSuffix.size()));
    return field && SG_sendsEvents(field->getScope()) ? field : nullptr;
}

SG_Field* SG_Node::getFieldByEventName(std::string_view name) const
{
    if (SG_Field* field = getFieldByName(name))
        return field;
    for (SG_Field* field : {getEventIn(name), getEventOut(name)})
        if (field && field->getScope() == SG_Scope::kExposedField)
            return field;
    return nullptr;
}

std::unique_ptr<SG_Field> SG_Node::setField(int index, std::unique_ptr<SG_Field> field)
{
    if (index < 0 || index >= getFieldCount() || (field && !adopt(*field, index)))
        return field;
    m_fields[static_cast<size_t>(index)].swap(field);
    if (field)
        field->m_container = nullptr;
    return field;
}

bool SG_Node::appendField(std::unique_ptr<SG_Field> field)
{
    if (!field) {
        OS_LOG_ERROR("Node", "appendField: appending NULL field.");
        return false;
    }
    if (getFieldCount() > SG_Field::kMaxIndex) {
        OS_LOG_ERROR("Node", "appendField: %s cannot have more than %d fields", m_typeName->c_str(),
                     SG_Field::kMaxIndex + 1);
        return false;
    }
    if (!adopt(*field, getFieldCount()))
        return false;
    m_fields.push_back(std::move(field));
    SG_NodeMemory::charge(SG_NodeMemory::estimate(1) - SG_NodeMemory::estimate(0));
    return true;
}

bool SG_Node::adopt(SG_Field& field, int index)
{
    for (SG_Node* child : SG_getHeldNodes(&field)) {
        if (!child)
            continue;
        if (!child->mayLieBelow(this))
            return false;
        raiseHeight(child->m_height + 1);
    }
    contain(field);
    field.setIndex(index);
    if (SG_Scene* scene = getScene())
        field.setScene(scene);
    return true;
}

void SG_Node::fetch() const
{
    const auto* start = reinterpret_cast<const char*>(this);
    for (size_t offset = 0; offset < sizeof(SG_Node); offset += kCacheLine)
        __builtin_prefetch(start + offset);
}

void SG_Node::setScene(SG_Scene* scene)
{
    if (isDeleted())
        return;
    if (scene && m_defName)
        scene->addDEF(*m_defName, this);

    // This is also what visits a shared subtree only once.
    if (scene ? scene->isWithin(getScene()) : !getScene())
        return;
    m_scene = scene;
    if (SG_Proto* proto = asProto())
        proto->getBodyScene().setParent(scene);
    for (const auto& field : m_fields)
        if (field)
            field->setScene(scene);
}

void SG_Node::addObserver(SG_Observer& observer)
{
    if (!isDeleted())
        m_observers.add(observer);
}

void SG_Node::removeObserver(SG_Observer& observer)
{
    if (isDeleted())
        m_observers.remove(observer);
    else
        m_observers.setInvalid(observer);
}

void SG_Node::addFieldWatcher(SG_Observer& observer)
{
    if (!isDeleted())
        m_fieldWatchers.add(observer);
}

void SG_Node::removeFieldWatcher(SG_Observer& observer)
{
    if (isDeleted())
        m_fieldWatchers.remove(observer);
    else
        m_fieldWatchers.setInvalid(observer);
}

SG_NodeRef SG_Node::clone(SG_NodeCopies& copies) const
{
    if (const auto earlier = copies.find(this); earlier != copies.end())
        return earlier->second;
    SG_NodeRef copy = makeCopy(copies);
    copy->setDEFName(getDEFName());
    copy->setSourceLine(m_sourceLine);
    copies.emplace(this, copy);
    return copy;
}

SG_NodeRef SG_Node::makeCopy(SG_NodeCopies& copies) const
{
    auto copy = m_typeName.owns() ? SG_makeNode<SG_Node>(*m_typeName)
                                  : SG_makeNode<SG_Node>(SG_PermanentName{*m_typeName}, 0);
    copyFieldsTo(*copy, copies);
    return copy;
}

void SG_Node::copyFieldsTo(SG_Node& copy, SG_NodeCopies& copies) const
{
    const size_t slots = copy.m_fields.size();
    copy.m_fields.resize(m_fields.size());
    SG_NodeMemory::charge(SG_NodeMemory::estimate(copy.m_fields.size()) - SG_NodeMemory::estimate(slots));
    for (int index = 0; index < getFieldCount(); ++index) {
        if (const SG_Field* field = getField(index)) {
            auto fieldCopy = field->cloneDeep(copies);
            fieldCopy->setScope(field->getScope());
            copy.setField(index, std::move(fieldCopy));
        }
    }
}

void SG_Node::destroy()
{
    if (isDeleted())
        return;
    const SG_DeferredFree deferred;
    const SG_NodePin self(this);

    m_lifetime.end();
    m_observers.notifyDeleted(this);
    while (!m_owners.isEmpty())
        getOwners().back()->removeNode(this);
    if (SG_Scene* scene = getScene())
        scene->forgetNode(*this);
    for (int index = 0; index < getFieldCount(); ++index) {
        if (SG_Field* field = getField(index)) {
            field->releaseValue();
            field->m_observers.clear();
        }
    }
    m_fieldWatchers.clear();
    releaseContents();
}

void SG_Node::release(SG_Hold hold)
{
    --(hold == SG_Hold::kLife ? m_handles : m_pins);
    if (!isDeleted()) {
        if (m_handles == 0 && m_owners.isEmpty())
            destroy();
    } else if (!isReferenced()) {
        SG_DeferredFree::disposeNode(*this);
    }
}

void SG_Node::addOwner(SG_Field& field, SG_Scene* scene)
{
    m_owners.add(field);
    if (SG_Node* container = field.getContainer())
        container->raiseHeight(m_height + 1);
    if (scene)
        setScene(scene);
}

SG_NodeRef SG_Node::removeOwner(const SG_Field& field)
{
    if (m_owners.isEmpty())
        OS_LOG_ERROR("Node", "removeOwner: no owners, this should NEVER happen!!!");
    else if (!m_owners.remove(field))
        OS_LOG_ERROR("Node", "removeOwner: node not owned by the parameter, this should NEVER happen!!!");
    return this;
}

bool SG_Node::mayLieBelow(const SG_Node* container)
{
    if (isDeleted()) {
        OS_LOG_ERROR("Node", "cannot store the deleted node %s", m_typeName->c_str());
        return false;
    }
    // Heights fall along every path, so a lower node is no ancestor and lengthens no path.
    if (!container || m_height < container->m_height)
        return true;

    LevelCache levelsAbove;
    const int levels = container->countLevelsAbove(*this, levelsAbove);
    if (levels == kCycle) {
        OS_LOG_ERROR("Node", "cannot store node %s below itself", m_typeName->c_str());
        return false;
    }
    if (LevelCache heights; levels + m_height > kMaxDepth && levels + measureHeight(heights) > kMaxDepth) {
        OS_LOG_ERROR("Node", "cannot store node %s: more than %d levels of nodes", m_typeName->c_str(),
                     kMaxDepth);
        return false;
    }
    return true;
}

/// The nodes on the longest path from this one, which counts, up to a root.
int SG_Node::countLevelsAbove(const SG_Node& forbidden, LevelCache& cache) const
{
    if (this == &forbidden)
        return kCycle;
    const bool isShared = getOwners().size() > 1;
    if (const auto known = cache.find(this); known != cache.end())
        return known->second;

    int longest = 0;
    for (const SG_Field* owner : getOwners()) {
        const SG_Node* parent = owner->getContainer();
        const int levels = parent ? parent->countLevelsAbove(forbidden, cache) : 0;
        if (levels == kCycle)
            return kCycle;
        longest = std::max(longest, levels);
    }
    if (isShared)
        cache.emplace(this, longest + 1);
    return longest + 1;
}

void SG_Node::raiseHeight(int height)
{
    if (height <= m_height)
        return;
    m_height = clampHeight(height);
    for (const SG_Field* owner : getOwners())
        if (SG_Node* parent = owner->getContainer())
            parent->raiseHeight(height + 1);
}

/// Makes the heights of the subtree exact again.
int SG_Node::measureHeight(LevelCache& cache)
{
    if (cache.contains(this))
        return m_height;
    int highest = 0;
    const auto measure = [&](SG_Node& child) { highest = std::max(highest, child.measureHeight(cache)); };
    forEachChild(measure);
    if (const SG_Proto* proto = asProto(); proto && proto->getBodyScene().getRootNode())
        measure(*proto->getBodyScene().getRootNode());
    m_height = clampHeight(highest + 1);
    cache.emplace(this, m_height);
    return m_height;
}
