#include "general/scenegraph/SG_DeferredFree.h"

#include "general/scenegraph/SG_Node.h"

namespace {

thread_local SG_DeferredFree* g_outermost = nullptr;

} // namespace

SG_DeferredFree::SG_DeferredFree()
{
    if (!g_outermost)
        g_outermost = this;
}

SG_DeferredFree::~SG_DeferredFree()
{
    if (g_outermost != this)
        return;
    drain();
    g_outermost = nullptr;
}

void SG_DeferredFree::disposeObject(std::shared_ptr<const void> object)
{
    if (g_outermost)
        g_outermost->m_objects.push_back(std::move(object));
}

void SG_DeferredFree::disposeNode(SG_Node& node)
{
    SG_DeferredFree atLeastThis;
    if (!std::exchange(node.m_awaitsFree, true))
        node.m_nextToFree = std::exchange(g_outermost->m_nodes, &node);
}

// The scope is still open here, so whatever a destructor lets go joins the lists and adds no depth.
void SG_DeferredFree::drain()
{
    while (!m_objects.empty() || m_nodes) {
        if (!m_objects.empty()) {
            for (auto& object : std::exchange(m_objects, {}))
                object.reset();
            continue;
        }
        SG_Node* node = std::exchange(m_nodes, m_nodes->m_nextToFree);
        // A large scene has long left the cache when its nodes are freed, one list entry after another:
        // load the slots of the next node while this one goes, and the node after it.
        if (const SG_Node* next = m_nodes) {
            next->fetchSlots();
            if (next->m_nextToFree)
                next->m_nextToFree->fetch();
        }
        node->m_awaitsFree = false;
        if (!node->isReferenced())
            delete node;
    }
}
