#pragma once

#include "player/media/od/OD_ESDescriptor.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

class OD_Dump;

/// Arranges ES descriptors into trees by one kind of dependency.
///
/// A descriptor whose parent has not been added waits as an orphan; those on a cycle wait for ever. Roots,
/// children and orphans keep the order in which they were added. The descriptors are borrowed and must
/// outlive the graph. Adding one and finding a root take constant time.
class OD_ESDGraph {
public:
    enum class Mode {
        kStreamDependence, ///< Enhancement layers hang under their base layer.
        kOCRDependence,    ///< Streams hang under the stream whose clock they follow.
    };

    struct Node {
        const OD_ESDescriptor* esd = nullptr;
        std::vector<const Node*> children;
        const Node* root = nullptr; ///< Null while the node is an orphan.
    };

    explicit OD_ESDGraph(Mode mode) : m_mode(mode) {}
    OD_ESDGraph(OD_ESDGraph&&) = default;
    OD_ESDGraph& operator=(OD_ESDGraph&&) = default;

    void add(const OD_ESDescriptor& esd);

    /// Hangs the scene stream under the object-descriptor stream, when the roots hold exactly one of each and
    /// neither has children.
    void linkSceneToOD();

    /// The root of the tree that holds the stream; null for an orphan or an unknown ES_ID.
    [[nodiscard]] const Node* findRoot(uint32_t esId) const;

    [[nodiscard]] std::span<const Node* const> getRoots() const { return m_roots; }
    [[nodiscard]] std::vector<const Node*> getOrphans() const;

    void dump(OD_Dump& out) const;

private:
    [[nodiscard]] std::optional<uint16_t> parentOf(const OD_ESDescriptor& esd) const;
    void adoptOrphans(Node& placed);

    Mode m_mode;
    std::deque<Node> m_nodes;
    std::vector<const Node*> m_roots;
    std::unordered_map<uint32_t, Node*> m_placed;               ///< By ES_ID; of two, the first placed.
    std::unordered_map<uint32_t, std::vector<Node*>> m_waiting; ///< Orphans, by their parent's ES_ID.
};
