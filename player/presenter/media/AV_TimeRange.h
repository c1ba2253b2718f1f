#pragma once

/// The startTime and stopTime of a time-dependent node. A stop that is not after the start never comes.
struct AV_TimeRange {
    double start = 0;
    double stop = 0;

    [[nodiscard]] bool isPastStop(double time) const { return stop > start && time >= stop; }
    [[nodiscard]] bool isActiveAt(double time) const { return time >= start && !isPastStop(time); }
};
