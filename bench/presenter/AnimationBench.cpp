// A composed scene has no peer to race, so this measures how the time of a frame grows with the scene.

#include "bench/support/MutedOutput.h"
#include "bench/support/Ratio.h"
#include "general/scenegraph/text/SG_Parser.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/presenter/Stage.h"

#include <random>

namespace {

constexpr double kFrameDuration = 0.04;

/// Shapes all over the frame, of which the last `moving` each have an interpolator and two routes.
std::string sceneText(int count, int moving, const std::string& shape)
{
    std::minstd_rand random;
    const auto place = [&] {
        const int x = static_cast<int>(random() % Stage::kWidth) - Stage::kWidth / 2;
        return UT_format("%d %d", x, static_cast<int>(random() % Stage::kHeight) - Stage::kHeight / 2);
    };
    std::string nodes = "DEF CLOCK TimeSensor { cycleInterval 4 loop TRUE }\n";
    std::string routes;
    for (int i = 0; i < count; ++i) {
        const std::string from = place();
        nodes +=
            UT_format("DEF T%d Transform2D { translation %s children %s }\n", i, from.c_str(), shape.c_str());
        if (i < count - moving)
            continue;
        nodes += UT_format("DEF P%d PositionInterpolator2D { key [ 0 0.5 1 ] keyValue [ %s, %s, %s ] }\n", i,
                           from.c_str(), place().c_str(), from.c_str());
        routes += UT_format("ROUTE CLOCK.fraction_changed TO P%d.set_fraction\n"
                            "ROUTE P%d.value_changed TO T%d.translation\n",
                            i, i, i);
    }
    return "Group { children [\n" + nodes + "] }\n" + routes;
}

Stage makeScene(int count, int moving, const std::string& shape)
{
    const MutedOutput muted;
    const MutedOutput mutedErrors(stderr);
    return Stage(sceneText(count, moving, shape));
}

void drawFrame(Stage& stage)
{
    AV_Scene& scene = stage.scene();
    if (scene.render(scene.getRenderer(), scene.getTime() + kFrameDuration) != kOk)
        throw std::runtime_error("the frame failed");
}

void reportGrowth(const std::string& what, const std::string& shape)
{
    Stage large = makeScene(10'000, 10'000, shape);
    Stage small = makeScene(1'000, 1'000, shape);
    reportRatio("a frame of 10,000 moving " + what + " against 1,000",
                measurePair([&] { drawFrame(large); }, [&] { drawFrame(small); }), 12);
}

/// A frame in which nothing changes should cost next to nothing, however much the scene holds.
void reportStill()
{
    const std::string circle = filledShape("0 0.5 1", "Circle { radius 5 }");
    Stage large = makeScene(20'000, 0, circle);
    Stage small = makeScene(2'000, 0, circle);
    reportRatio("a frame of 20,000 still circles against 2,000",
                measurePair([&] { drawFrame(large); }, [&] { drawFrame(small); }), 2);
}

/// When one shape moves, a frame should cost about what that shape covers, however much stands still.
void reportOneMovingAmongStill()
{
    const std::string circle = filledShape("0 0.5 1", "Circle { radius 5 }");
    Stage large = makeScene(20'000, 1, circle);
    Stage small = makeScene(2'000, 1, circle);
    reportRatio("a frame of 20,000 still circles and one moving against 2,000 and one",
                measurePair([&] { drawFrame(large); }, [&] { drawFrame(small); }), 2);
}

constexpr double kKilobyte = 1024;
constexpr int kShapes = 20'000;

/// The heap that a shape of a scene takes once it has been drawn, with all that presents it.
double kilobytesPerShape(int moving)
{
    const std::string circle = filledShape("0 0.5 1", "Circle { radius 5 }");
    const size_t before = heapInUse();
    Stage stage = makeScene(kShapes, moving, circle);
    drawFrame(stage);
    return static_cast<double>(heapInUse() - before) / kKilobyte / kShapes;
}

/// The part of that which the scene graph takes alone.
double graphKilobytesPerShape(int moving)
{
    const std::string text = sceneText(kShapes, moving, filledShape("0 0.5 1", "Circle { radius 5 }"));
    const MutedOutput muted;
    const size_t before = heapInUse();
    SG_Scene scene;
    SG_Parser parser;
    parser.pushDataInputSource(UT_asBytes(text));
    parser.parseUpdateFrames()->apply(scene);
    return static_cast<double>(heapInUse() - before) / kKilobyte / kShapes;
}

void reportMemory()
{
    // A moving shape is a Transform2D, a Shape, an Appearance, a Material2D, a Circle, an interpolator and
    // two routes; a still one the first five.
    constexpr double kStillNodes = 5;
    reportFigure("kilobytes of heap for each moving shape, of 20,000", kilobytesPerShape(kShapes), 3);
    reportFigure("  of which the scene graph's", graphKilobytesPerShape(kShapes), 3);
    reportFigure("kilobytes of heap for each node of a still circle", kilobytesPerShape(0) / kStillNodes,
                 0.5);
    reportFigure("  of which the scene graph's", graphKilobytesPerShape(0) / kStillNodes, 0.5);
}

void reportOneMoving()
{
    Stage stage = makeScene(1'000, 1, filledShape("0 0.5 1", "Circle { radius 10 }"));
    const auto inFull = [&] {
        stage.scene().invalidate();
        drawFrame(stage);
    };
    reportRatio("one of 1,000 circles moves, against a frame in full",
                measurePair([&] { drawFrame(stage); }, inFull), 0.25);

    const AllocationCounter allocations;
    drawFrame(stage);
    const auto allocated = static_cast<double>(allocations.count());
    const RE_Rectangle area = stage.display.getClip();
    const double pixels = (area.right() - area.left() + 1) * (area.bottom() - area.top() + 1);
    reportFigure("  per cent of the frame that is repainted", 100 * pixels / (Stage::kWidth * Stage::kHeight),
                 2);
    reportFigure("  allocations in that frame", allocated, 0);
}

} // namespace

void runBenchmarks()
{
    // First, while the observer cells that scenes share have not been made: the scenes of the other rows
    // leave them behind for the next, which would then take them without counting them.
    reportMemory();
    reportGrowth("circles", filledShape("0 0.5 1", "Circle { radius 5 }"));
    reportGrowth("rectangles", filledShape("0 0.5 1", "Rectangle { size 10 10 }"));
    reportGrowth("layers that occlude", "Layer2D { size 10 10 background Background2D { } }");
    reportOneMoving();
    reportStill();
    reportOneMovingAmongStill();
}
