/*
 * Times work in this process and shell commands, and prints the figures against their targets. A
 * function is timed in rounds of Google Benchmark, a command by single runs, and the median of
 * either is what counts. Paired measures take both sides in each round and keep the ratio of that
 * round. Each report function prints one line, which printVerdict begins and the caller ends. The
 * program enters through main, which sets up the library before it calls runBenchmarks.
 */
#include "bench/support/Ratio.h"

#include "general/util/UT_Text.h"
#include "tests/support/Environment.h"
#include "tests/support/Process.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

/// Keeps the time of the last round and prints nothing.
class RoundTime final : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& /*context*/) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // The accumulated time covers all iterations of a run, so dividing gives the seconds of
        // one call. Aggregates such as means are passed over.
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration)
                seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
        }
    }

    // Stays infinite when no run is reported, so that an empty round does not read as one that
    // cost nothing.
    double seconds = std::numeric_limits<double>::infinity();
};

// Takes a copy because nth_element reorders the values, which must not be empty. Of an even count
// it gives the upper middle one: the third of four.
double median(std::vector<double> values)
{
    const auto middle = values.begin() + static_cast<ptrdiff_t>(values.size() / 2);
    std::ranges::nth_element(values, middle);
    return *middle;
}

} // namespace

double measureRound(const std::function<void()>& work)
{
    constexpr double kSecondsPerRound = 0.1;
    const auto loop = [&](benchmark::State& state) {
        while (state.KeepRunning())
            work();
    };
    // Process time counts the threads that the work starts too, not just the one that runs the
    // loop.
    benchmark::RegisterBenchmark("work", loop)->MeasureProcessCPUTime()->MinTime(kSecondsPerRound);
    RoundTime round;
    benchmark::RunSpecifiedBenchmarks(&round);
    // The registered loop refers to `work`, which ends with this call. Left in place, it would
    // also run again in the next round.
    benchmark::ClearRegisteredBenchmarks();
    return round.seconds;
}

double measureCommandRun(const std::string& command)
{
    const CommandResult result = runCommand(command);
    if (result.exitStatus != 0)
        throw std::runtime_error("failed: " + command);
    return result.cpuSeconds;
}

Paired measureInTurn(int rounds, const std::function<double()>& ours, const std::function<double()>& theirs)
{
    std::vector<double> ratios, oursSeconds, theirsSeconds;
    for (int round = 0; round < rounds; ++round) {
        oursSeconds.push_back(ours());
        theirsSeconds.push_back(theirs());
        ratios.push_back(oursSeconds.back() / theirsSeconds.back());
    }
    // The first is not the ratio of the other two. With ours at 1, 2, 9 and theirs at 1, 4, 3 the
    // ratios are 1, 0.5, 3, so their median is 1, while the medians 2 and 3 would give 0.67.
    return {median(ratios), median(oursSeconds), median(theirsSeconds)};
}

namespace {

/// Two decimals, or as many more as it takes to tell a figure just above its target from the target.
void printVerdict(const std::string& what, double value, double target)
{
    constexpr int kMostDecimals = 6;
    int decimals = 2;
    // For 1.5004 against 1.5, two and three decimals look the same on both sides, so it prints
    // 1.5004.
    while (decimals < kMostDecimals && value > target
           && UT_format("%.*f", decimals, value) == UT_format("%.*f", decimals, target))
        ++decimals;
    std::printf("%-64s %8.*f  target %6.2f  %-6s", what.c_str(), decimals, value, target,
                value <= target ? "met" : "MISSED");
}

} // namespace

double measure(const std::function<void()>& work)
{
    constexpr int kRounds = 5;
    std::vector<double> rounds;
    for (int round = 0; round < kRounds; ++round)
        rounds.push_back(measureRound(work));
    return median(rounds);
}

double measureCommand(const std::string& command, int runs)
{
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run)
        seconds.push_back(measureCommandRun(command));
    return median(seconds);
}

Paired measurePair(const std::function<void()>& ours, const std::function<void()>& theirs, int rounds)
{
    return measureInTurn(
        rounds, [&] { return measureRound(ours); }, [&] { return measureRound(theirs); });
}

Paired measureCommandPair(const std::string& ours, const std::string& theirs, int pairs)
{
    return measureInTurn(
        pairs, [&] { return measureCommandRun(ours); }, [&] { return measureCommandRun(theirs); });
}

void reportRatio(const std::string& what, double ours, double theirs, double target)
{
    printVerdict(what, ours / theirs, target);
    std::printf("  (%.4g / %.4g)\n", ours, theirs);
    std::fflush(stdout);
}

void reportRatio(const std::string& what, const Paired& pairs, double target)
{
    printVerdict(what, pairs.ratio, target);
    std::printf("  (medians %.4g / %.4g)\n", pairs.ours, pairs.theirs);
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
    // A missed target shows only in the printed verdict; the exit status remains 0.
    runBenchmarks();
    return 0;
}
