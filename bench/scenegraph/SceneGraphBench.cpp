// The scene graph has no peer to race, so this measures how its time grows with the size of a scene.

#include "bench/support/MutedOutput.h"
#include "bench/support/Ratio.h"
#include "general/scenegraph/SG_NodeCreator.h"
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

constexpr int kCopies = 20'000;

/// The heap that a node of the type takes with its fields at their defaults, as a scene makes it.
double bytesPerNode(std::string_view type)
{
    const int index = SG_NodeTypeTable::find(type).value();
    std::ignore = SG_NodeCreator::createBuiltinNode(index); // which reads the type's model first
    std::vector<SG_NodeRef> nodes;
    nodes.reserve(kCopies);
    const size_t before = heapInUse();
    for (int i = 0; i < kCopies; ++i)
        nodes.push_back(SG_NodeCreator::createBuiltinNode(index));
    return static_cast<double>(heapInUse() - before) / kCopies;
}

/// What a scene of `kCopies` copies of `part` takes in all, the parser that read it included, which a player
/// keeps for later input.
size_t sceneBytes(
    const std::function<std::string(int)>& part,
    const std::function<std::string(int)>& routes = [](int) { return std::string(); })
{
    std::string text = "DEF G Group { children [\n";
    for (int i = 0; i < kCopies; ++i)
        text += part(i);
    text += "] }\n";
    for (int i = 0; i < kCopies; ++i)
        text += routes(i);
    const size_t before = heapInUse();
    {
        SG_Scene scene;
        SG_Parser parser;
        {
            const MutedOutput muted;
            parser.pushDataInputSource(UT_asBytes(text));
            parser.parseUpdateFrames()->apply(scene);
        }
        return heapInUse() - before;
    }
}

/// A measure that the rows with targets are made of; it has none of its own.
void reportBytes(const std::string& what, double bytes)
{
    std::printf("%-68s %8.0f\n", what.c_str(), bytes);
    std::fflush(stdout);
}

void reportNodeBytes()
{
    for (const char* type : {"Transform2D", "Shape", "Appearance", "Material2D", "Circle",
                             "PositionInterpolator2D", "TimeSensor"})
        reportBytes(UT_format("bytes of one %s", type), bytesPerNode(type));

    const auto circle = [](int) { return std::string("Circle {}\n"); };
    const auto named = [](int i) { return UT_format("DEF C%d Circle {}\n", i); };
    const double plain = static_cast<double>(sceneBytes(circle));
    reportBytes("bytes that a DEF name adds, in the scene and the parser",
                (static_cast<double>(sceneBytes(named)) - plain) / kCopies);
    const auto sensor = [](int i) { return UT_format("DEF S%d TouchSensor {}\n", i); };
    const auto route = [](int i) { return UT_format("ROUTE S%d.isOver TO S%d.enabled\n", i, i); };
    const double sensors = static_cast<double>(sceneBytes(sensor));
    reportBytes("bytes of a ROUTE", (static_cast<double>(sceneBytes(sensor, route)) - sensors) / kCopies);
}

} // namespace

void runBenchmarks()
{
    // First, while the observer cells that scenes share have not been made: the later rows leave them behind.
    reportNodeBytes();
    const double small = measureLife(10'000);
    reportRatio("parse, apply and delete 100,000 nodes against 10,000", measureLife(100'000), small, 12);
    reportFigure("allocations in a chain of 99 route deliveries",
                 static_cast<double>(countDeliveryAllocations()), 0);
}
