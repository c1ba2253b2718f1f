// The cost of an event to one script, alone and among many, and what a long run leaves on the heap.

#include "bench/support/MutedOutput.h"
#include "bench/support/Ratio.h"
#include "tests/support/Environment.h"
#include "tests/support/presenter/Stage.h"

#include <malloc.h>

namespace {

constexpr int kEvents = 100'000;

Stage makeScene(int scripts)
{
    std::string text = "Group { children [";
    for (int i = 0; i < scripts; ++i)
        text += UT_format("DEF S%d Script { eventIn SFFloat go eventOut SFVec2f out url \"javascript: "
                          "function go(x) { out = new SFVec2f(x, 1).multiply(2); }\" }\n",
                          i);
    const MutedOutput muted;
    return Stage(text + "] }");
}

void sendEvents(Stage& stage, int count)
{
    SG_SFFloat& input = stage.field<SG_SFFloat>("S0.go");
    for (int i = 1; i <= count; ++i)
        input.setValue(static_cast<float>(i));
    if (stage.field<SG_SFVec2f>("S0.out").getValue()[0] != static_cast<float>(2 * count))
        throw std::runtime_error("the script did not run");
}

double secondsAmong(int scripts)
{
    Stage stage = makeScene(scripts);
    return measure([&] { sendEvents(stage, kEvents / 10); });
}

/// The engine maps its own heap and keeps it below a limit, at which the events would fail.
double heapMegabytes()
{
    return static_cast<double>(mallinfo2().uordblks) / 1e6;
}

} // namespace

void runBenchmarks()
{
    // The events of each measure come in one frame, whose script time would otherwise keep most for later.
    const ScopedConfig frameTime("script.frameTime", "3600");
    reportRatio("an event among 1000 Script nodes, against one alone", secondsAmong(1000), secondsAmong(1),
                1.5);

    Stage stage = makeScene(1);
    sendEvents(stage, kEvents);
    const double before = heapMegabytes();
    // Garbage comes and goes by a few megabytes between collections; only a leak shows in a long run.
    constexpr int kRounds = 20;
    sendEvents(stage, kRounds * kEvents);
    reportFigure("megabytes of heap that 100,000 events add", (heapMegabytes() - before) / kRounds, 0.5);
}
