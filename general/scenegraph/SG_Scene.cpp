/*
 * Keeps a scene's root node, names, routes and PROTO table consistent while they are replaced,
 * moved to another scene or torn down. Root changes pass through `setRootNode`, which brackets the
 * store with observer notifications. Routes form a doubly linked chain whose owning links run
 * forward from `m_routes`, with `m_lastRoute` at its tail and a weak name table beside it, so
 * adding and deleting must update all three. Nested scenes share the cascade counter of the
 * outermost one.
 */
#include "general/scenegraph/SG_Scene.h"

#include "general/os/OS_Debug.h"
#include "general/scenegraph/SG_Proto.h"
#include "general/scenegraph/SG_Visitor.h"

#include <unordered_set>

namespace {

// Deduces a const or a mutable scene, so that reading and changing the cascade share one walk. The
// walk ends because `setParent` refuses a parent that would close a loop.
template <typename Scene>
Scene& getOutermost(Scene& scene)
{
    Scene* outermost = &scene;
    while (Scene* parent = outermost->getParent())
        outermost = parent;
    return *outermost;
}

SG_Node* findById(SG_Node& node, int id, std::unordered_set<const SG_Node*>& searchedShared)
{
    if (node.getNodeId() == id)
        return &node;
    // A node with several owners can be reached by several paths; its subtree is searched on the
    // first visit only. A node with one owner skips the set, which saves an insertion.
    if (node.getOwners().size() > 1 && !searchedShared.insert(&node).second)
        return nullptr;
    SG_Node* found = nullptr;
    // The lambda can't stop the iteration, so after a match it does nothing for the remaining
    // children.
    node.forEachChild([&](SG_Node& child) {
        if (!found)
            found = findById(child, id, searchedShared);
    });
    return found;
}

// Returns whether the owner took the node; `replaceNode` counts a false as a refusal and passes
// over that owner from then on.
bool replaceInOwner(SG_Field& owner, const SG_Node& former, SG_Node* node)
{
    if (auto* single = SG_fieldCast<SG_SFNode>(&owner))
        return single->setValue(node);
    auto* list = SG_fieldCast<SG_MFNode>(&owner);
    if (!list) {
        OS_LOG_WARNING("Update", "the owner of a node should nor be of type %s", owner.getTypeName());
        return false;
    }
    const int index = list->indexOf(&former);
    if (index < 0) {
        OS_LOG_WARNING("Update", "cannot find the node %s in one of its MFNode owners",
                       former.getDEFName().c_str());
        return OS_ASSERT_TEXT(false, "0");
    }
    return list->setNode(index, node);
}

} // namespace

SG_Scene::SG_Scene(std::shared_ptr<OS_Mutex> mutex)
    : m_protos(std::make_shared<SG_ProtoTable>()), m_mutex(std::move(mutex))
{
    m_root.setScene(this);
}

SG_Scene::~SG_Scene()
{
    shutDown();
}

void SG_Scene::shutDown()
{
    // Set before the observers are told, so that one that calls `removeObserver` in response is
    // not logged as an error.
    m_isShuttingDown = true;
    removeAllRoutes();
    m_observers.notifyDeleted(nullptr);
    m_defs.clear();
    if (getRootNode())
        m_root.setValue(nullptr);
    if (m_protos->size() > 0)
        replaceProtoTable(nullptr);
    m_lifetime.end();
}

void SG_Scene::setRootNode(SG_Node* node)
{
    const SG_DeferredFree deferred;
    // Keeps the node alive if an observer drops the last other reference during the first
    // notification.
    const SG_NodeRef root(node);
    m_observers.notifyUpdate(nullptr);
    // Counted before the store, which may enter the names of the new tree. With 10 names before,
    // the table is considered for shrinking from 20 on.
    const size_t names = m_defs.size();
    m_root.setValue(node);
    m_defs.compactAfterGrowingFrom(names);
    m_observers.notifyUpdate(&m_root);
}

void SG_Scene::addObserver(SG_Observer& observer)
{
    m_observers.add(observer);
}

void SG_Scene::removeObserver(SG_Observer& observer)
{
    // An observer has left already when it is told that the scene goes.
    if (m_observers.remove(observer) || m_isShuttingDown)
        return;
    if (m_observers.isEmpty())
        OS_LOG_ERROR("Scene", "Error in SG_Fiels::removeObserver: no observers, this should NEVER happen!!!");
    else
        OS_LOG_ERROR(
            "Scene",
            "Error in SG_Fiels::removeObserver: observer not observing the field, should NEVER happen!!!");
}

void SG_Scene::setParent(SG_Scene* parent)
{
    // `isWithin` also holds for the scene itself, so neither a scene nor one nested in it can
    // become its parent. Otherwise the walks along the parents would never end.
    if (!parent || !parent->isWithin(this))
        m_parent = parent;
}

bool SG_Scene::isWithin(const SG_Scene* outer) const
{
    for (const SG_Scene* scene = this; scene && outer; scene = scene->getParent())
        if (scene == outer)
            return true;
    return false;
}

int64_t SG_Scene::getCascade() const
{
    return getOutermost(*this).m_cascade;
}

void SG_Scene::nextCascade()
{
    ++getOutermost(*this).m_cascade;
}

void SG_Scene::resetCascade()
{
    getOutermost(*this).m_cascade = 0;
}

void SG_Scene::addDEF(std::string_view name, SG_Node* node)
{
    m_defs.put(name, node);
}

SG_Node* SG_Scene::removeDEF(std::string_view name)
{
    // Null if the name is unknown, but also if its node has been deleted, since the table holds
    // weak references.
    return m_defs.remove(name).get();
}

/// The name may belong to a newer node by now; only the dying one's entry has turned null.
void SG_Scene::forgetNode(const SG_Node& node)
{
    // Has an effect only once the node's lifetime has ended; until then its entry still yields the
    // node and stays.
    if (!node.getDEFName().empty())
        m_defs.removeIf(node.getDEFName(), [](const SG_WeakNode& entry) { return !entry; });
}

SG_Node* SG_Scene::findNodeById(int id) const
{
    std::unordered_set<const SG_Node*> searchedShared;
    return getRootNode() ? findById(*getRootNode(), id, searchedShared) : nullptr;
}

void SG_Scene::replaceNode(std::string_view defName, SG_Node* node)
{
    const SG_DeferredFree deferred;
    // The node may find no owner at all, yet it is used after the loop; this reference keeps it
    // until then.
    const SG_NodeRef replacement(node);
    const SG_Node* former = removeDEF(defName);
    if (!former) {
        OS_LOG_ERROR("Scene", "Can't replace node with ID: '%.*s'", OS_VIEW_ARGS(defName));
        return;
    }

    // Each store notifies, and observers may add and remove owners: read them afresh, and take no
    // more turns than there were owners at first.
    size_t refused = 0;
    // Owners are taken from the back, skipping those that refused. With owners A, B, C where C
    // refuses, the next turn takes index 3-1-1=1, which is B; once B has let go, A and C remain
    // and index 2-1-1=0 gives A. If `node` is already the one of that name, there are no turns.
    for (size_t turns = former != node ? former->getOwners().size() : 0; turns > 0; --turns) {
        const auto owners = former->getOwners();
        if (refused >= owners.size())
            break;
        SG_Field& owner = *owners[owners.size() - 1 - refused];
        // The root field is stored through `setRootNode`, so that the scene's observers hear of
        // it.
        if (&owner == &m_root)
            setRootNode(node);
        else if (!replaceInOwner(owner, *former, node))
            ++refused;
    }
    if (node)
        node->setScene(this);
}

void SG_Scene::deleteNode(SG_Node* node)
{
    if (!node) {
        OS_LOG_ERROR("Scene", "cannot delete NULL node");
        m_defs.dump(false);
    } else if (node == getRootNode()) {
        setRootNode(nullptr);
    } else {
        node->destroy();
    }
}

SG_Proto* SG_Scene::findProto(std::string_view name) const
{
    return m_protos->get(name).get();
}

void SG_Scene::addProto(std::string_view name, SG_Ref<SG_Proto> proto)
{
    m_protos->put(name, std::move(proto));
}

void SG_Scene::replaceProtoTable(std::shared_ptr<SG_ProtoTable> table)
{
    // Never leaves `m_protos` null, which the other methods dereference untested. Whoever shares
    // the former table keeps it.
    m_protos = table ? std::move(table) : std::make_shared<SG_ProtoTable>();
}

bool SG_Scene::addRoute(std::unique_ptr<SG_Route> route)
{
    // Nothing to add counts as success.
    if (!route)
        return true;
    SG_Route* added = route.get();
    if (m_lastRoute) {
        m_lastRoute->setNext(std::move(route));
    } else {
        m_routes = std::move(route);
        // A null `m_previous` marks the head; `deleteRoute` concludes from it that `m_routes` is
        // the owner.
        m_routes->m_previous = nullptr;
    }
    // Walks the whole added chain, so `m_lastRoute` ends at its tail. Names are entered with
    // `add`, not `put`: routes may share a name, and an older one becomes reachable again when the
    // newer is removed.
    for (; added; added = added->getNext()) {
        if (!added->getDEFName().empty())
            m_routeDEFs.add(added->getDEFName(), added);
        added->setScene(this);
        m_lastRoute = added;
    }
    return true;
}

bool SG_Scene::removeRoute(std::string_view defName)
{
    SG_Route* route = m_routeDEFs.remove(defName).get();
    if (!route) {
        OS_LOG_ERROR("Scene", "removing route : no route DEFed with %.*s", OS_VIEW_ARGS(defName));
        return false;
    }
    deleteRoute(*route);
    return true;
}

bool SG_Scene::removeRouteBetween(const SG_Node* srcNode, const SG_Field* srcField, const SG_Node* dstNode,
                                  const SG_Field* dstField)
{
    for (SG_Route* route = getRoutes(); route; route = route->getNext()) {
        if (route->getSrcNode() == srcNode && route->getSrcField() == srcField
            && route->getDstNode() == dstNode && route->getDstField() == dstField) {
            // Matches the route itself, because another route may bear the same name. This must
            // precede the deletion, which ends the weak entry and frees the name.
            m_routeDEFs.removeIf(route->getDEFName(),
                                 [route](const auto& entry) { return entry.get() == route; });
            deleteRoute(*route);
            return true;
        }
    }
    return false;
}

void SG_Scene::deleteRoute(SG_Route& route)
{
    (route.m_next ? route.m_next->m_previous : m_lastRoute) = route.m_previous;
    std::unique_ptr<SG_Route>& holder = route.m_previous ? route.m_previous->m_next : m_routes;
    // The assignment first takes the rest of the chain out of `route` and then deletes `route`, so
    // the neighbour's back link had to be set before, and nothing may touch `route` afterwards.
    holder = std::move(route.m_next);
}

std::unique_ptr<SG_Route> SG_Scene::takeRoutes()
{
    m_routeDEFs.clear();
    m_lastRoute = nullptr;
    return std::move(m_routes);
}

void SG_Scene::removeAllRoutes()
{
    takeRoutes().reset();
}

void SG_Scene::moveContentsTo(SG_Scene& target)
{
    // Moving a scene to itself would delete the routes and root it is meant to keep.
    if (&target == this)
        return;
    m_defs.clear();
    target.removeAllRoutes();
    target.addRoute(takeRoutes());
    // The target takes the root before this scene lets go of it, so the node is never without an
    // owner.
    target.setRootNode(getRootNode());
    setRootNode(nullptr);
    target.replaceProtoTable(std::move(m_protos));
    // The move left `m_protos` null; this installs an empty table, so the scene stays usable.
    replaceProtoTable(nullptr);
}

void SG_Scene::accept(SG_Visitor& visitor)
{
    visitor.visitScene(*this);
}
