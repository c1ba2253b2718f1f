// A composed scene has no peer to race, so this measures how the time of a frame grows with the scene.

#include "bench/support/MutedOutput.h"
#include "bench/support/Ratio.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/presenter/Stage.h"

#include <random>

namespace {

constexpr double kFrameDuration = 0.04;

/// Shapes all over the frame, of which the last `moving` each have an interpolator and two routes.
Stage makeScene(int count, int moving, const std::string& shape)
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
    const MutedOutput muted;
    const MutedOutput mutedErrors(stderr);
    return Stage("Group { children [\n" + nodes + "] }\n" + routes);
}

void drawFrame(Stage& stage)
{
    AV_Scene& scene = stage.scene();
    if (scene.render(scene.getRenderer(), scene.getTime() + kFrameDuration) != kOk)
        throw std::runtime_error("the frame failed");
}

double measureAllMoving(int count, const std::string& shape)
{
    Stage stage = makeScene(count, count, shape);
    return measure([&] { drawFrame(stage); });
}

void reportGrowth(const std::string& what, const std::string& shape)
{
    const double small = measureAllMoving(1'000, shape);
    reportRatio("a frame of 10,000 moving " + what + " against 1,000", measureAllMoving(10'000, shape), small,
                12);
}

void reportOneMoving()
{
    Stage stage = makeScene(1'000, 1, filledShape("0 0.5 1", "Circle { radius 10 }"));
    const double inFull = measure([&] {
        stage.scene().invalidate();
        drawFrame(stage);
    });
    reportRatio("one of 1,000 circles moves, against a frame in full", measure([&] { drawFrame(stage); }),
                inFull, 0.25);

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
    reportGrowth("circles", filledShape("0 0.5 1", "Circle { radius 5 }"));
    reportGrowth("rectangles", filledShape("0 0.5 1", "Rectangle { size 10 10 }"));
    reportGrowth("layers that occlude", "Layer2D { size 10 10 background Background2D { } }");
    reportOneMoving();
}
