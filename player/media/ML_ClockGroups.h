#pragma once

#include "player/media/od/OD_ESDGraph.h"

#include <optional>

class OD_ODSet;
class OD_ObjectDescriptor;

/// Sorts the streams that a media object knows by the clock that they follow; objects of one group play
/// on one session. A short-lived view: the descriptors must not change while it exists.
class ML_ClockGroups {
public:
    /// The stream whose clock all of a group follow.
    using Group = const OD_ESDGraph::Node*;

    /// `own` is the media object's descriptor, or null.
    ML_ClockGroups(const OD_ObjectDescriptor* own, const OD_ODSet& set) : m_own(own), m_set(set) {}

    /// The group of the descriptor's first stream that has one, or null.
    [[nodiscard]] Group find(const OD_ObjectDescriptor& od);

private:
    const OD_ESDGraph& graph();

    const OD_ObjectDescriptor* m_own;
    const OD_ODSet& m_set;
    std::optional<OD_ESDGraph> m_graph; ///< Built on first use.
};
