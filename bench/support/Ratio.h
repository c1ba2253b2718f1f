#pragma once

// A benchmark is a program that defines runBenchmarks(). It measures the player and a peer in the same run
// and reports their ratio, which says more than a time that depends on the machine.

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

void runBenchmarks();

/// The CPU seconds, over all threads, that one call takes: the median of a few rounds of Google Benchmark.
[[nodiscard]] double measure(const std::function<void()>& work);

/// The CPU seconds of a shell command: the median of a few runs. Throws when the command fails.
[[nodiscard]] double measureCommand(const std::string& command, int runs = 3);

/// Two measures taken in turn, round by round, so that a drift of the machine's load moves both sides of
/// each ratio alike: the median of the ratios, and the median of each side.
struct Paired {
    double ratio = 0;
    double ours = 0;
    double theirs = 0;
};

/// One round of Google Benchmark, and one run of a command, for measureInTurn().
[[nodiscard]] double measureRound(const std::function<void()>& work);
[[nodiscard]] double measureCommandRun(const std::string& command);
/// Each side gives its seconds once a round, ours first.
[[nodiscard]] Paired measureInTurn(int rounds, const std::function<double()>& ours,
                                   const std::function<double()>& theirs);

/// The CPU seconds of a call of each, in interleaved rounds of Google Benchmark.
[[nodiscard]] Paired measurePair(const std::function<void()>& ours, const std::function<void()>& theirs,
                                 int rounds = 9);
/// The CPU seconds of each shell command, run in turn. Throws when one fails.
[[nodiscard]] Paired measureCommandPair(const std::string& ours, const std::string& theirs, int pairs = 5);

/// Prints ours / theirs beside the largest ratio that is wanted.
void reportRatio(const std::string& what, double ours, double theirs, double target);
/// The same for a ratio of pairs.
void reportRatio(const std::string& what, const Paired& pairs, double target);

/// Prints a figure that has a limit of its own, such as megabytes of heap.
void reportFigure(const std::string& what, double value, double target);
