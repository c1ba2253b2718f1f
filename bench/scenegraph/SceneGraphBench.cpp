// The scene graph has no peer to race, so this measures how its time grows with the size of a scene.

#include "bench/support/MutedOutput.h"
#include "bench/support/Ratio.h"
#include "general/scenegraph/text/SG_Parser.h"
#include "general/util/UT_Text.h"
#include "tests/support/AllocationCounter.h"

namespace {

/// Named transforms that all use one Shape, each routed to the next.
std::string makeScene(int nodeCount)
{
    std::string text = "Group { children [ DEF SHAPE Shape {}\n";
    for (int i = 0; i < nodeCount; ++i)
        text += UT_format("DEF ID_%d Transform2D { translation %d 0.5 children USE SHAPE }\n", i, i);
    text += "] }\n";
    for (int i = 1; i < nodeCount; ++i)
        text += UT_format("ROUTE ID_%d.translation TO ID_%d.translation\n", i - 1, i);
    return text;
}

void load(const std::string& text, SG_Scene& scene)
{
    const MutedOutput muted;
    SG_Parser parser;
    parser.pushDataInputSource(UT_asBytes(text));
    parser.parseUpdateFrames()->apply(scene);
}

double measureLife(int nodeCount)
{
    const std::string text = makeScene(nodeCount);
    return measure([&] {
        SG_Scene scene;
        load(text, scene);
    });
}

size_t countDeliveryAllocations()
{
    SG_Scene scene;
    load(makeScene(100), scene);
    auto& translation = *scene.findNode("ID_0")->getFieldAs<SG_SFVec2f>("translation");
    const AllocationCounter allocations;
    translation.setValue(1, 2);
    return allocations.count();
}

} // namespace

void runBenchmarks()
{
    const double small = measureLife(10'000);
    reportRatio("parse, apply and delete 100,000 nodes against 10,000", measureLife(100'000), small, 12);
    reportFigure("allocations in a chain of 99 route deliveries",
                 static_cast<double>(countDeliveryAllocations()), 0);
}
