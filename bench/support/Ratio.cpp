#include "bench/support/Ratio.h"

#include "tests/support/Environment.h"
#include "tests/support/Process.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace {

/// Keeps the best round and prints nothing.
class BestTime final : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& /*context*/) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration)
                seconds = std::min(seconds, run.cpu_accumulated_time / static_cast<double>(run.iterations));
        }
    }

    double seconds = std::numeric_limits<double>::infinity();
};

void printVerdict(const std::string& what, double value, double target)
{
    std::printf("%-64s %8.2f  target %6.2f  %-6s", what.c_str(), value, target,
                value <= target ? "met" : "MISSED");
}

} // namespace

double measure(const std::function<void()>& work)
{
    constexpr int kRounds = 5;
    constexpr double kSecondsPerRound = 0.1;
    const auto loop = [&](benchmark::State& state) {
        while (state.KeepRunning())
            work();
    };
    benchmark::RegisterBenchmark("work", loop)
        ->MeasureProcessCPUTime()
        ->Repetitions(kRounds)
        ->MinTime(kSecondsPerRound);

    BestTime best;
    benchmark::RunSpecifiedBenchmarks(&best);
    benchmark::ClearRegisteredBenchmarks();
    return best.seconds;
}

double measureCommand(const std::string& command, int runs)
{
    double best = std::numeric_limits<double>::infinity();
    for (int run = 0; run < runs; ++run) {
        const CommandResult result = runCommand(command);
        if (result.exitStatus != 0)
            throw std::runtime_error("failed: " + command);
        best = std::min(best, result.cpuSeconds);
    }
    return best;
}

void reportRatio(const std::string& what, double ours, double theirs, double target)
{
    printVerdict(what, ours / theirs, target);
    std::printf("  (%.4g / %.4g)\n", ours, theirs);
    std::fflush(stdout);
}

void reportFigure(const std::string& what, double value, double target)
{
    printVerdict(what, value, target);
    std::printf("\n");
    std::fflush(stdout);
}

int main(int argc, char** argv)
{
    isolateEnvironment(false);
    benchmark::Initialize(&argc, argv);
    runBenchmarks();
    return 0;
}
