/*
 * Carries a value from one field to another when the source notifies. The notification enters
 * through `update`, which lets one delivery through in each cascade and hands it to a `Delivery`
 * on the stack. That reserves memory and copies the value, and the copy can notify further routes
 * on the same thread. A route needs both a connection and a scene before `update` acts on it.
 */
#include "general/scenegraph/SG_Route.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Text.h"
#include "general/scenegraph/SG_Scene.h"

namespace {

std::string_view nameOf(const SG_Node* node)
{
    return node ? node->getDEFName() : std::string_view();
}

std::string_view nameOf(const SG_Field* field)
{
    return field ? field->getName() : std::string_view();
}

} // namespace

/// One delivery on this thread's stack. A chain of routes nests them, and a scene can make that chain
/// longer than any stack; so beyond a depth a delivery waits for the outermost one to make it.
class SG_Route::Delivery {
public:
    // The first delivery on a thread is its own outermost, at depth 0. The initialisers rely on
    // `m_outer` being declared first.
    Delivery()
        : m_outer(std::exchange(g_innermost, this)),
          m_outermost(m_outer ? m_outer->m_outermost : *this),
          m_depth(m_outer ? m_outer->m_depth + 1 : 0)
    {}

    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;
    ~Delivery() { g_innermost = m_outer; }

    void run(SG_Route& route)
    {
        // Depths 0 to 255 copy at once. In a chain of 300 routes the 257th goes on the outermost
        // list, and the stack unwinds before it is copied from there, with the last 43 nested
        // below it. The handle is weak because the route may be destroyed before its turn.
        if (m_depth >= kMaxDepth) {
            m_outermost.m_postponed.emplace_back(&route);
            return;
        }
        // This copy may destroy the route, so nothing after it uses `route`. Only the outermost
        // delivery finds entries in its list; it takes the whole list out before looping, since
        // additions would invalidate the iteration.
        copyValue(&route);
        // Each of these may postpone more.
        while (!m_postponed.empty())
            for (const SG_Weak<SG_Route>& postponed : std::exchange(m_postponed, {}))
                copyValue(postponed.get());
    }

private:
    static constexpr int kMaxDepth = 256;
    static inline thread_local Delivery* g_innermost = nullptr;

    void copyValue(SG_Route* route)
    {
        if (!route || !route->isConnected())
            return;
        // Room is taken before the copy, so a refused value leaves the destination as it was. The
        // share keeps its largest size: after 1000 bytes, a value of 10 needs no more.
        if (route->m_reservation.growTo(SG_estimateValueSize(route->m_srcField.get())))
            route->m_dstField->copyFrom(route->m_srcField.get());
        else if (!std::exchange(m_outermost.m_hasRefused, true))
            OS_LOG_ERROR("Route", "routed values take too much memory");
    }

    Delivery* m_outer;
    Delivery& m_outermost;
    int m_depth;
    bool m_hasRefused = false;
    std::vector<SG_Weak<SG_Route>> m_postponed;
};

SG_Route::~SG_Route()
{
    // Each step detaches the rest before the route in front is deleted, so a long chain does not
    // recurse through destructors.
    while (m_next)
        m_next = std::move(m_next->m_next);
}

bool SG_Route::connect(std::string_view defName, SG_Node* srcNode, SG_Node* dstNode, SG_Field* srcField,
                       SG_Field* dstField)
{
    // The name changes even when the checks below fail; the ends and observers of an earlier
    // connection then stay.
    setDEFName(defName);
    if (!srcField || !dstField || srcField->getType() != dstField->getType())
        return false;
    if ((srcNode && srcNode->isDeleted()) || (dstNode && dstNode->isDeleted()))
        return false;

    stopObserving();
    m_srcNode = srcNode;
    m_dstNode = dstNode;
    m_srcField = srcField;
    m_dstField = dstField;
    m_watchesDstNode = dstNode && dstNode != dstField->getContainer();
    m_watchesSrcNode = srcNode && srcNode != srcField->getContainer();
    if (m_watchesDstNode)
        dstNode->addObserver(*this);
    // When one node is both ends and watched for both, the registration above serves for both.
    if (m_watchesSrcNode && (srcNode != dstNode || !m_watchesDstNode))
        srcNode->addObserver(*this);
    srcField->addObserver(*this);
    m_connected = true;
    return true;
}

bool SG_Route::connectByName(std::string_view defName, std::string_view srcNodeName,
                             std::string_view srcFieldName, std::string_view dstNodeName,
                             std::string_view dstFieldName, const SG_DEFTable& nodes, SG_Scene* scene)
{
    SG_Node* srcNode = nodes.get(srcNodeName).get();
    SG_Node* dstNode = nodes.get(dstNodeName).get();
    if (!srcNode || !dstNode
        || !connect(defName, srcNode, dstNode, srcNode->getEventOut(srcFieldName),
                    dstNode->getEventIn(dstFieldName)))
        return false;
    setScene(scene);
    return true;
}

std::string SG_Route::describeFailure(std::string_view srcNodeName, std::string_view srcFieldName,
                                      std::string_view dstNodeName, std::string_view dstFieldName,
                                      const SG_DEFTable& nodes)
{
    const SG_Node* srcNode = nodes.get(srcNodeName).get();
    const SG_Node* dstNode = nodes.get(dstNodeName).get();
    const auto quoted = [](std::string_view name) { return "'" + std::string(name) + "'"; };
    if (!srcNode || !dstNode)
        return "no node is DEFed as " + quoted(srcNode ? dstNodeName : srcNodeName);
    const SG_Field* srcField = srcNode->getEventOut(srcFieldName);
    if (!srcField)
        return srcNode->getTypeName() + " " + quoted(srcNodeName) + " has no field " + quoted(srcFieldName)
               + " that sends events";
    const SG_Field* dstField = dstNode->getEventIn(dstFieldName);
    if (!dstField)
        return dstNode->getTypeName() + " " + quoted(dstNodeName) + " has no field " + quoted(dstFieldName)
               + " that receives events";
    if (srcField->getType() != dstField->getType())
        return "an event of type " + std::string(OS_trim(srcField->getTypeName()))
               + " cannot go to a field of type " + std::string(OS_trim(dstField->getTypeName()));
    // The checks follow the order of `connectByName`, so a deleted node is the cause that remains.
    return "a node of the route has been deleted";
}

const std::string& SG_Route::getDEFName() const
{
    static const std::string none;
    return m_defName ? *m_defName : none;
}

void SG_Route::setDEFName(std::string_view name)
{
    if (name.empty())
        m_defName.reset();
    else if (m_defName)
        m_defName->assign(name);
    else
        m_defName = std::make_unique<std::string>(name);
}

std::string_view SG_Route::getSrcNodeName() const
{
    return nameOf(getSrcNode());
}

std::string_view SG_Route::getDstNodeName() const
{
    return nameOf(getDstNode());
}

std::string_view SG_Route::getSrcFieldName() const
{
    return nameOf(getSrcField());
}

std::string_view SG_Route::getDstFieldName() const
{
    return nameOf(getDstField());
}

void SG_Route::setNext(std::unique_ptr<SG_Route> next)
{
    // Destroys the chain that followed before, unless the caller has moved it out first.
    m_next = std::move(next);
    if (m_next)
        m_next->m_previous = this;
}

void SG_Route::setScene(SG_Scene* scene)
{
    m_scene = scene;
}

void SG_Route::nodeDeleted(SG_Node* node)
{
    if (!node || (node != m_srcNode && node != m_dstNode)) {
        OS_LOG_ERROR("Route", "receive unexpected node: %s", node ? node->getTypeName().c_str() : "null");
        return;
    }
    m_connected = false;
    // An unwatched end keeps its pointer; its getter gives null once the field has expired.
    if (node == m_srcNode && m_watchesSrcNode)
        m_srcNode = nullptr;
    if (node == m_dstNode && m_watchesDstNode)
        m_dstNode = nullptr;
}

void SG_Route::update(SG_Field* field)
{
    // The text and node fields of a deleted node notify one last time.
    if (m_srcField.isExpired())
        return;
    if (field != m_srcField.get()) {
        OS_LOG_ERROR("Route", "receive unexpected field %s\n", field ? field->getName().c_str() : "null");
        return;
    }
    if (!m_scene || !isConnected())
        return;
    const int64_t cascade = m_scene->getCascade();
    if (cascade <= m_lastCascade)
        return;
    // Stamped before delivering: when a cycle comes back here in cascade 7, it finds 7 <= 7 and
    // stops. `rearm` puts back -1, which lets 7 through again.
    m_lastCascade = cascade;
    Delivery().run(*this);
}

// Works outwards from the source: a depth of 2 asks the destination's observers to fetch at 1, and
// those that are routes then fetch their own two fields.
void SG_Route::fetch(int depth) const
{
    if (depth == 1) {
        m_srcField.fetch();
        m_dstField.fetch();
    } else if (const SG_Field* destination = m_dstField.get(); destination && m_connected) {
        destination->fetchObservers(depth - 1);
    }
}
