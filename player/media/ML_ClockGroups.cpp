/*
 * Finds the clock that a descriptor's streams follow, using a dependence graph that the first
 * search builds and later ones reuse. A group is a node of that graph, so groups compare only
 * within one object.
 */
#include "player/media/ML_ClockGroups.h"

#include "general/os/OS_Debug.h"
#include "player/media/od/OD_Dump.h"
#include "player/media/od/OD_ODSet.h"

ML_ClockGroups::Group ML_ClockGroups::find(const OD_ObjectDescriptor& od)
{
    const OD_ESDGraph& clocks = graph();
    Group first = nullptr;
    // The loop goes on after the first group is found just to log streams that have none or follow
    // another; they do not change the result.
    for (const OD_ESDescriptor& esd : od.getESDs()) {
        const Group group = clocks.findRoot(esd.ES_ID);
        if (!group)
            OS_LOG_WARNING(nullptr, "Orphan ESD %d, not able to find OCR dependency", esd.ES_ID);
        else if (!first)
            first = group;
        else if (group != first)
            OS_LOG_WARNING(nullptr, "ESD %d in OD with different OCR dependency from other ESDs", esd.ES_ID);
    }
    return first;
}

const OD_ESDGraph& ML_ClockGroups::graph()
{
    if (m_graph)
        return *m_graph;

    OD_ESDGraph& graph = m_graph.emplace(OD_ESDGraph::Mode::kOCRDependence);
    const auto addStreams = [&](const OD_ObjectDescriptor& od) {
        for (const OD_ESDescriptor& esd : od.getESDs())
            graph.add(esd);
    };
    if (m_own)
        addStreams(*m_own);
    for (size_t index = 0; index < m_set.getODCount(); ++index)
        addStreams(*m_set.getOD(index));
    graph.linkSceneToOD();
    OD_Dump::trace(graph);
    return graph;
}
