#pragma once

// A benchmark is a program that defines runBenchmarks(). It measures the player and a peer in the same run
// and reports their ratio, which says more than a time that depends on the machine.

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

void runBenchmarks();

/// The CPU seconds, over all threads, that one call takes: the best of a few rounds of Google Benchmark.
[[nodiscard]] double measure(const std::function<void()>& work);

/// The CPU seconds of a shell command: the best of a few runs. Throws when the command fails.
[[nodiscard]] double measureCommand(const std::string& command, int runs = 3);

/// Prints ours / theirs beside the largest ratio that is wanted.
void reportRatio(const std::string& what, double ours, double theirs, double target);

/// Prints a figure that has a limit of its own, such as megabytes of heap.
void reportFigure(const std::string& what, double value, double target);
