/*
 * Places descriptors in dependency trees whatever order they arrive in. add makes a node a root,
 * hangs it under a parent already placed, or parks it in m_waiting under the missing parent's
 * ES_ID; a node that finds its place then pulls in those parked for it. The root is stored in each
 * placed node, so findRoot needs one lookup and no climb. linkSceneToOD changes the finished
 * roots, and dump writes both trees and orphans.
 */
#include "player/media/od/OD_ESDGraph.h"

#include "player/media/od/OD_Dump.h"

#include <algorithm>

namespace {

using Node = OD_ESDGraph::Node;

/// The one root of that stream type, provided that it has no children.
const Node* findLoneRoot(std::span<const Node* const> roots, OD_StreamType type)
{
    const auto hasType = [type](const Node* root) { return root->esd->decoderConfig.streamType == type; };
    // With two roots of the type there is no telling which is meant, so that gives null just as
    // none does.
    if (std::ranges::count_if(roots, hasType) != 1)
        return nullptr;
    const Node* root = *std::ranges::find_if(roots, hasType);
    return root->children.empty() ? root : nullptr;
}

void dumpFields(OD_Dump& out, const OD_ESDescriptor& esd)
{
    out.writeValue("ES_ID", esd.ES_ID);
    if (esd.dependsOn_ES_ID)
        out.writeValue("dependsOn_ES_ID", *esd.dependsOn_ES_ID);
    if (esd.OCR_ES_Id)
        out.writeValue("OCR_ES_Id", *esd.OCR_ES_Id);
}

/// Keeps a stack of its own, since a stream can chain tens of thousands of descriptors.
void dumpTrees(OD_Dump& out, std::string_view name, std::span<const Node* const> trees)
{
    if (trees.empty())
        return;
    out.beginList(name);
    // One entry per open list, holding the siblings still to be written at that depth.
    std::vector<std::span<const Node* const>> unwritten{trees};
    while (!unwritten.empty()) {
        auto& siblings = unwritten.back();
        if (siblings.empty()) {
            unwritten.pop_back();
            out.endList();
            // An inner list belongs to a node whose block is still open and must end with it; the
            // outermost list has no such node.
            if (!unwritten.empty())
                out.endBlock();
            continue;
        }
        const Node& node = *siblings.front();
        // Must happen before the emplace_back below, which can move the stack's storage and leave
        // `siblings` dangling.
        siblings = siblings.subspan(1);
        out.beginBlock("ESDNode");
        dumpFields(out, *node.esd);
        if (node.children.empty()) {
            out.endBlock();
        } else {
            out.beginList("children");
            unwritten.emplace_back(node.children);
        }
    }
}

} // namespace

void OD_ESDGraph::add(const OD_ESDescriptor& esd)
{
    // A deque keeps its elements in place as it grows at the end, which the node pointers in the
    // roots, children and maps rely on.
    Node& node = m_nodes.emplace_back();
    node.esd = &esd;

    if (const auto parentId = parentOf(esd); !parentId) {
        node.root = &node;
        m_roots.push_back(&node);
    } else if (const auto parent = m_placed.find(*parentId); parent != m_placed.end()) {
        node.root = parent->second->root;
        parent->second->children.push_back(&node);
    } else {
        m_waiting[*parentId].push_back(&node);
        // An orphan is not recorded as placed, so nodes waiting for it keep waiting. If 3 depends
        // on 2 and 2 on 1, adding 3, 2, 1 parks the first two, and adding 1 brings in 2 and then
        // 3.
        return;
    }
    adoptOrphans(node);
}

std::optional<uint16_t> OD_ESDGraph::parentOf(const OD_ESDescriptor& esd) const
{
    return m_mode == Mode::kStreamDependence ? esd.dependsOn_ES_ID : esd.OCR_ES_Id;
}

/// Records a node that has found its place, and brings in everything that waited for it, directly or not.
void OD_ESDGraph::adoptOrphans(Node& placed)
{
    // A growing work list takes the place of recursion, so long chains cost no call stack. It is
    // walked by index because push_back may invalidate iterators.
    std::vector<Node*> arrivals{&placed};
    for (size_t i = 0; i < arrivals.size(); ++i) {
        Node& parent = *arrivals[i];
        // emplace keeps an existing entry, so with a repeated ES_ID later children go to the node
        // placed first.
        m_placed.emplace(parent.esd->ES_ID, &parent);
        const auto waiting = m_waiting.extract(parent.esd->ES_ID);
        if (!waiting)
            continue;
        for (Node* orphan : waiting.mapped()) {
            orphan->root = parent.root;
            parent.children.push_back(orphan);
            arrivals.push_back(orphan);
        }
    }
}

void OD_ESDGraph::linkSceneToOD()
{
    const Node* od = findLoneRoot(m_roots, OD_StreamType::kObjectDescriptor);
    const Node* scene = findLoneRoot(m_roots, OD_StreamType::kSceneDescription);
    if (!od || !scene)
        return;

    // The roots are held as pointers to const, so the two nodes are looked up again among the
    // modifiable ones. The scene has no children, so no root but its own needs changing.
    for (Node& node : m_nodes) {
        if (&node == od)
            node.children.push_back(scene);
        else if (&node == scene)
            node.root = od;
    }
    std::erase(m_roots, scene);
}

const Node* OD_ESDGraph::findRoot(uint32_t esId) const
{
    const auto found = m_placed.find(esId);
    return found != m_placed.end() ? found->second->root : nullptr;
}

std::vector<const Node*> OD_ESDGraph::getOrphans() const
{
    std::vector<const Node*> orphans;
    for (const Node& node : m_nodes) {
        if (!node.root)
            orphans.push_back(&node);
    }
    return orphans;
}

void OD_ESDGraph::dump(OD_Dump& out) const
{
    out.beginBlock("ESDGraph");
    dumpTrees(out, "roots", m_roots);
    // Orphans have no children yet, as nodes are attached just to placed parents, so this list
    // comes out flat.
    dumpTrees(out, "orphans", getOrphans());
    out.endBlock();
}
