/*
 * Connects the function table of one MPJTerminal to one SG_Scene, turning calls that carry plain
 * numbers into work on scene nodes. A table function first finds its bridge in a process-wide
 * registry, by context, handle or block address, and then runs its body through withScene or
 * withNode, which take the scene's mutex and check that the scene still exists. Scene changes and
 * event notifications go the other way, through callbacks in the same table. close takes the
 * bridge out of the registry before it clears the state.
 */
#include "player/media/MPEGJDecoder/MPJScene.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Permanent.h"

#include <algorithm>

namespace {

constexpr const char* kNodeDestroyed = "Related SG_Node has been destroyed !";
constexpr int32_t kUnknownNodeType = -1;
constexpr uint32_t kPatienceMilliseconds = 50;

/// A bridge's handles count up from its context, and the contexts lie this far apart.
constexpr MPJSceneContext kContextSpacing = MPJSceneContext{1} << 40;
// The constructor adds the spacing before it uses the value, so the first bridge gets 1 << 40.
// Context 0 belongs to no bridge, which is what makes handle 0 invalid.
std::atomic<MPJSceneContext> g_lastContext = 0;

/// The open bridges of the process. Its mutex is never held across a call.
class Registry {
public:
    struct Entry {
        MPJSceneContext context;
        const MPJTerminal* block;
        std::shared_ptr<MPJScene> bridge;
    };

    static Registry& get()
    {
        static OS_Permanent<Registry> registry;
        return *registry;
    }

    void add(Entry entry)
    {
        const std::scoped_lock lock(m_mutex);
        m_entries.push_back(std::move(entry));
    }

    void remove(MPJSceneContext context)
    {
        const std::scoped_lock lock(m_mutex);
        std::erase_if(m_entries, [&](const Entry& entry) { return entry.context == context; });
    }

    // Searches by whichever member column points to. Key is deduced from the column alone, as
    // type_identity_t keeps the second argument out of deduction, so an MPJTerminal* can be
    // compared with the const MPJTerminal* column. The shared_ptr is copied under the mutex, so a
    // remove right afterwards cannot free the bridge under the caller.
    template <typename Key>
    std::shared_ptr<MPJScene> find(Key Entry::*column, std::type_identity_t<Key> key)
    {
        const std::scoped_lock lock(m_mutex);
        const auto found = std::ranges::find(m_entries, key, column);
        return found == m_entries.end() ? nullptr : found->bridge;
    }

private:
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

std::shared_ptr<MPJScene> findBridge(MPJSceneContext context)
{
    return Registry::get().find(&Registry::Entry::context, context);
}

void logBadHandle(MPJNodeHandle handle)
{
    OS_LOG_WARNING("mpegj", "invalid MPJNode, %s, return NULL",
                   handle ? "wrong magic number" : "nodeHandle = 0");
}

bool checkAlive(const MPJNode& node, const char* whenDeleted)
{
    if (!node.getNode())
        OS_LOG_WARNING("mpegj", "%s", whenDeleted);
    return node.getNode() != nullptr;
}

MPJStatus fail(const char* message)
{
    OS_LOG_ERROR("mpegj", "%s", message);
    return kMPJFailed;
}

MPJStatus reportUnset(const char* callback)
{
    OS_LOG_ERROR("mpegj", "%s not set", callback);
    return kMPJNoCallback;
}

MPJStatus addRoute(SG_Scene& scene, SG_Node* from, SG_Field* source, SG_Node* to, SG_Field* destination)
{
    auto route = std::make_unique<SG_Route>();
    if (!route->connect({}, from, to, source, destination))
        return fail("the route does not connect");
    scene.addRoute(std::move(route));
    return kMPJOk;
}

} // namespace

std::shared_ptr<MPJScene> MPJScene::open(SG_Scene& scene, MPJTerminal& block)
{
    // Covers both construction and registration, because the constructor adds an observer to the
    // scene. The registry's mutex is taken inside this one and never the other way round here.
    const std::scoped_lock lock(scene);
    auto bridge = std::make_shared<MPJScene>(scene, block);
    Registry::get().add({bridge->m_context, &block, bridge});
    return bridge;
}

// Members are initialised in the order of their declaration, and m_lastHandle needs m_context
// before it: with context 1 << 40 the first handle is (1 << 40) + 1. m_mutex is shared with the
// scene, so a call can still lock it when the scene is gone.
MPJScene::MPJScene(SG_Scene& scene, MPJTerminal& block)
    : m_mutex(scene.getMutex()),
      m_context(g_lastContext += kContextSpacing),
      m_block(&block),
      m_scene(&scene),
      m_lastHandle(m_context)
{
    MPJSceneDispatchTable& table = block.scene;
    table.context = m_context;
    table.findNode = findNode;
    table.sendEventIn = sendEventIn;
    table.readEventOut = readEventOut;
    table.startListenEventOut = startListenEventOut;
    table.stopListenEventOut = stopListenEventOut;
    table.getNodeType = getNodeType;
    table.getNodeIDFromName = getNodeIDFromName;
    table.modifyRouteTo = modifyRouteTo;
    scene.addObserver(*this);
}

void MPJScene::close()
{
    // Done first, so that no new call finds the bridge; the lock below then waits for a running
    // one. A call that had found the bridge but not yet the mutex sees the cleared state
    // afterwards and fails with a status. The registry's reference ends here, so the caller has to
    // hold its own during close.
    Registry::get().remove(m_context);
    const std::scoped_lock lock(*m_mutex);
    stopObserving();
    endHandles();
    m_scene = nullptr;
    m_block = nullptr;
}

MPJNodeHandle MPJScene::addHandle(SG_Node& node)
{
    const MPJNodeHandle handle = ++m_lastHandle;
    m_handles.emplace(handle, std::make_unique<MPJNode>(*this, handle, node));
    return handle;
}

// Gives a node the same handle on repeated lookups, so findNode does not fill the map with
// duplicates. The search is linear and returns the lowest handle when addHandle has made several.
MPJNodeHandle MPJScene::getHandleOf(SG_Node& node)
{
    for (const auto& [handle, known] : m_handles) {
        if (known->getNode() == &node)
            return handle;
    }
    return addHandle(node);
}

MPJNode* MPJScene::findHandle(MPJNodeHandle handle) const
{
    if (const auto found = m_handles.find(handle); found != m_handles.end())
        return found->second.get();
    logBadHandle(handle);
    return nullptr;
}

/// A call on one of the handles may be what has brought this about, so they are freed only after it.
void MPJScene::endHandles()
{
    // The map is emptied before the first detach, so a lookup made from within the loop finds
    // nothing.
    for (auto& [handle, node] : std::exchange(m_handles, {})) {
        node->detach();
        SG_DeferredFree::dispose(std::move(node));
    }
}

// A null node stands for the scene itself. Its handles stay in the map, so a known handle then
// yields kMPJNoScene from withNode and an unknown one kMPJBadNode.
void MPJScene::nodeDeleted(SG_Node* node)
{
    if (node)
        OS_LOG_WARNING("mpegj", "MPJScene::update(SG_Node* node=%d) not implemented !!!", node->getNodeId());
    else
        m_scene = nullptr;
}

void MPJScene::update(SG_Field* field)
{
    if (!field)
        return;
    // Comes before the notification, so that old handles are already dead while the library deals
    // with the event. The context stays valid, and later handles get new numbers.
    endHandles();
    if (m_block->scene.sceneEventNotification)
        m_block->scene.sceneEventNotification(m_block, kMPJSceneReplaced);
    else
        reportUnset("t->sceneEventNotification");
}

MPJStatus MPJScene::notifyEventOut(MPJNodeHandle handle, int32_t outID, const MPJValue& value) const
{
    // Guards m_block as well: only close clears it, together with m_scene, so the block is there
    // whenever the scene is.
    if (!m_scene)
        return kMPJNoScene;
    const auto callback = m_block->scene.eventOutNotification;
    return callback ? callback(m_block, handle, outID, &value) : reportUnset("t->eventOutNotification");
}

MPJStatus MPJScene::getNewFieldValue(const MPJNodeValue& node, int fieldIndex, MPJValue& value) const
{
    if (!m_scene)
        return kMPJNoScene;
    const auto callback = m_block->scene.getNewFieldValue;
    return callback ? callback(m_block, node.source[0], node.source[1], fieldIndex, &value)
                    : reportUnset("m_dispatch->getNewFieldValue");
}

/// Gives up only after a whole wait during which the library was winding down: one that does so without
/// waiting for its threads loses none of their calls.
bool MPJScene::waitForMutex()
{
    while (true) {
        // Read before the wait and again after it. If the flag goes up 20 ms into a wait, that
        // wait does not count; a full 50 ms follows, and the call gives up about 80 ms after the
        // flag was raised. While the flag is down, the loop goes on until it has the mutex.
        const bool wasWindingDown = m_isWindingDown;
        if (m_mutex->tryLockFor(kPatienceMilliseconds))
            return true;
        if (wasWindingDown && m_isWindingDown)
            return false;
    }
}

template <typename Body>
MPJStatus MPJScene::runLocked(Body body)
{
    if (!waitForMutex())
        return kMPJNoScene;
    const std::scoped_lock lock(std::adopt_lock, *m_mutex);
    try {
        // Declared after the lock and so destroyed before it: its cleanup runs when the body has
        // returned, but with the mutex still held.
        const SG_DeferredFree deferred;
        return body();
    } catch (const std::bad_alloc&) {
        return kMPJOutOfMemory;
    }
}

template <typename Body>
MPJStatus MPJScene::withScene(const std::shared_ptr<MPJScene>& bridge, Body body)
{
    if (!bridge)
        return kMPJNoScene;
    return bridge->runLocked([&] { return bridge->m_scene ? body(*bridge->m_scene) : kMPJNoScene; });
}

template <typename Body>
MPJStatus MPJScene::withNode(MPJNodeHandle handle, const char* whenDeleted, Body body)
{
    // Takes the serial number off the handle and leaves the context. For the third handle of the
    // second bridge, 2 * 2^40 + 3, the remainder is 3 and the context 2 * 2^40.
    const std::shared_ptr<MPJScene> bridge = findBridge(handle - handle % kContextSpacing);
    if (!bridge) {
        logBadHandle(handle);
        return kMPJBadNode;
    }
    return bridge->runLocked([&] {
        MPJNode* node = bridge->findHandle(handle);
        if (node && !bridge->m_scene)
            return kMPJNoScene;
        return node && checkAlive(*node, whenDeleted) ? body(*node) : kMPJBadNode;
    });
}

MPJStatus MPJScene::findNode(MPJSceneContext context, int32_t nodeId, MPJNodeHandle* outNode)
{
    const std::shared_ptr<MPJScene> bridge = findBridge(context);
    return withScene(bridge, [&](const SG_Scene& scene) {
        if (!outNode)
            return fail("findNode outNodeHandle is null !!");
        SG_Node* node = scene.findNodeById(nodeId);
        if (!node)
            return fail("findNode node is null !!");
        *outNode = bridge->getHandleOf(*node);
        return kMPJOk;
    });
}

MPJStatus MPJScene::sendEventIn(MPJNodeHandle handle, int32_t inID, const MPJValue* value)
{
    return withNode(handle, "Related SG_Node has been destroyed",
                    [&](MPJNode& node) { return value ? node.setField(inID, *value) : kMPJFailed; });
}

MPJStatus MPJScene::readEventOut(MPJNodeHandle handle, int32_t outID, MPJValue* outValue)
{
    return withNode(handle, kNodeDestroyed,
                    [&](MPJNode& node) { return outValue ? node.getField(outID, *outValue) : kMPJFailed; });
}

MPJStatus MPJScene::startListenEventOut(MPJNodeHandle handle, int32_t outID)
{
    return withNode(handle, kNodeDestroyed, [&](MPJNode& node) {
        node.startListening(outID);
        return kMPJFailed;
    });
}

MPJStatus MPJScene::stopListenEventOut(MPJNodeHandle handle, int32_t outID)
{
    return withNode(handle, kNodeDestroyed, [&](MPJNode& node) {
        node.stopListening(outID);
        return kMPJFailed;
    });
}

MPJStatus MPJScene::getNodeType(MPJNodeHandle handle, int32_t* outType)
{
    return withNode(handle, kNodeDestroyed, [&](MPJNode&) {
        if (!outType)
            return kMPJFailed;
        *outType = kUnknownNodeType;
        return kMPJOk;
    });
}

MPJStatus MPJScene::getNodeIDFromName(MPJTerminal* block, const char* defName, int32_t* outNodeId)
{
    // This call brings no context, so the block's address is the key. It is only compared until an
    // entry is found; the block is read later, under the mutex and with the scene still there,
    // hence before close has given it up.
    return withScene(Registry::get().find(&Registry::Entry::block, block), [&](const SG_Scene& scene) {
        if (!block->scene.context)
            return kMPJNoScene;
        if (!outNodeId)
            return fail("outDefID is null");
        const SG_Node* node = defName ? scene.findNode(defName) : nullptr;
        if (!node) {
            OS_LOG_ERROR("mpegj", "No node found with name (%s)", defName ? defName : "");
            return kMPJFailed;
        }
        *outNodeId = node->getNodeId();
        return kMPJOk;
    });
}

MPJStatus MPJScene::modifyRouteTo(MPJNodeHandle from, int32_t outID, MPJNodeHandle to, int32_t inID,
                                  int32_t add)
{
    return withNode(from, "Related sgFromNode does not exists !", [&](MPJNode& sender) {
        // Looked up in the sender's bridge, because only that bridge's mutex is held and the route
        // goes into its scene. A handle of another bridge is not found and ends as kMPJBadNode.
        const MPJNode* receiver = sender.getBridge().findHandle(to);
        if (!receiver || !checkAlive(*receiver, "Related sgToNode does not exists !"))
            return kMPJBadNode;
        SG_Field* source = sender.findEventOut(outID);
        SG_Field* destination = receiver->findEventIn(inID);
        if (!source || !destination)
            return kMPJFailed;

        SG_Scene& scene = *sender.getBridge().m_scene;
        if (add)
            return addRoute(scene, sender.getNode(), source, receiver->getNode(), destination);
        scene.removeRouteBetween(sender.getNode(), source, receiver->getNode(), destination);
        return kMPJOk;
    });
}
