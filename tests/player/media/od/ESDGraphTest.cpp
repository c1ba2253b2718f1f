/*
 * Builds small sets of elementary stream descriptors, arranges them in an OD_ESDGraph and checks
 * the trees and the orphans that come out. Graphs follow either the stream dependence or the clock
 * reference. The nodes point at the descriptors they were given, so the vector passed to graphOf()
 * must outlive the graph.
 */
#include "player/media/od/OD_Dump.h"
#include "player/media/od/OD_ESDGraph.h"

#include <gtest/gtest.h>

namespace {

using Mode = OD_ESDGraph::Mode;

OD_ESDescriptor stream(uint16_t id, std::optional<uint16_t> base = {},
                       OD_StreamType type = OD_StreamType::kVisual)
{
    OD_ESDescriptor esd;
    esd.ES_ID = id;
    esd.dependsOn_ES_ID = base;
    esd.decoderConfig.streamType = type;
    return esd;
}

OD_ESDGraph graphOf(const std::vector<OD_ESDescriptor>& streams, Mode mode = Mode::kStreamDependence)
{
    OD_ESDGraph graph(mode);
    for (const OD_ESDescriptor& esd : streams)
        graph.add(esd);
    // Linking waits until the streams are in, as the scene stream may come before the object
    // descriptor stream.
    graph.linkSceneToOD();
    return graph;
}

/// "1(2 3) 4" for a root 1 with two children, and a root 4.
std::string shapeOf(std::span<const OD_ESDGraph::Node* const> trees)
{
    std::string text;
    for (const auto* node : trees) {
        text += (text.empty() ? "" : " ") + std::to_string(node->esd->ES_ID);
        if (!node->children.empty())
            text += "(" + shapeOf(node->children) + ")";
    }
    return text;
}

TEST(ESDGraph, ArrangesStreamsInWhateverOrderTheyCome)
{
    const auto od = stream(1, {}, OD_StreamType::kObjectDescriptor);
    const auto scene = stream(2, {}, OD_StreamType::kSceneDescription);
    // In the second case 1 depends on itself, 2 and 3 on each other and 5 on a missing 9, so none
    // of them reaches a root. The last three show the link: a lone scene stream moves below the
    // object descriptor stream, but stays a root if there are two scene streams or if another
    // stream depends on it.
    const struct {
        std::vector<OD_ESDescriptor> streams;
        const char* roots;
        const char* orphans;
    } cases[] = {
        {{stream(3, 2), stream(4, 1), stream(2, 1), stream(1), stream(5, 1)}, "1(4 2(3) 5)", ""},
        {{stream(1, 1), stream(2, 3), stream(4), stream(3, 2), stream(5, 9)}, "4", "1 2 3 5"},
        {{scene, stream(3), od}, "3 1(2)", ""},
        {{scene, od, stream(3, {}, OD_StreamType::kSceneDescription)}, "2 1 3", ""},
        {{scene, od, stream(3, 2)}, "2(3) 1", ""},
    };
    for (const auto& test : cases) {
        const OD_ESDGraph graph = graphOf(test.streams);
        EXPECT_EQ(shapeOf(graph.getRoots()), test.roots);
        EXPECT_EQ(shapeOf(graph.getOrphans()), test.orphans);
    }

    const OD_ESDGraph linked = graphOf(cases[2].streams);
    EXPECT_EQ(linked.findRoot(2), linked.getRoots()[1]);
    EXPECT_EQ(graphOf(cases[1].streams).findRoot(5), nullptr);
}

TEST(ESDGraph, TheLongestChainBackwardsIsNoTrouble)
{
    std::vector<OD_ESDescriptor> streams;
    // Each of the 65,535 streams but the last comes before its base. The loop ends at 2, so the
    // 16-bit id does not wrap.
    for (uint16_t id = 0xFFFF; id > 1; --id)
        streams.push_back(stream(id, id - 1));
    streams.push_back(stream(1));
    EXPECT_EQ(graphOf(streams).findRoot(0xFFFF)->esd, &streams.back());
}

TEST(ESDGraph, DumpsTheClockTreesAndTheOrphans)
{
    // Stream 1 stays a root despite its missing base 7, because this mode goes by OCR_ES_Id; the
    // missing clock 9 makes stream 4 an orphan.
    std::vector streams = {stream(1, 7), stream(2), stream(3), stream(4)};
    streams[1].OCR_ES_Id = 1;
    streams[3].OCR_ES_Id = 9;

    OD_Dump dump;
    graphOf(streams, Mode::kOCRDependence).dump(dump);
    EXPECT_EQ(dump.text(), R"(ESDGraph {
    roots [
        ESDNode {
            ES_ID 1
            dependsOn_ES_ID 7
            children [
                ESDNode {
                    ES_ID 2
                    OCR_ES_Id 1
                }
            ]
        }
        ESDNode {
            ES_ID 3
        }
    ]
    orphans [
        ESDNode {
            ES_ID 4
            OCR_ES_Id 9
        }
    ]
}
)");
}

} // namespace
