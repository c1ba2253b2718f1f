#include "player/renderer/RE_SoundLead.h"

#include <gtest/gtest.h>

namespace {

// Where a sound stopped is where its device had come to, even far ahead of the stream's clock, as for a host
// that a busy machine held back between its frames while the device played on what it had been given, up
// to two seconds of it; sound given longer before or further ahead says nothing of where the device is, and
// the sound goes on from the clock. A start resumes it from there only close to the clock of the stop.
TEST(StoppedSounds, GoOnFromWhereTheDeviceCameToWithinTwoSecondsOfTheClock)
{
    const struct {
        double heardUntil, startedAt;
        std::optional<double> goesOnFrom;
    } cases[] = {
        {10.4, 10, 10.4},    {11.9, 10, 11.9},           {12.1, 10, 10},          {8.1, 10, 8.1},
        {7.9, 10, 10},       {10.4, 9.95, 10.4},         {10.4, 10.45, 10.4},     {10.4, 9.8, std::nullopt},
        {11.9, 11.95, 11.9}, {10.4, 10.6, std::nullopt}, {10.4, 3, std::nullopt},
    };
    for (const auto& [heardUntil, startedAt, goesOnFrom] : cases) {
        RE_StoppedSounds stops;
        stops.stop("od:4", 10, heardUntil);
        EXPECT_EQ(stops.resume("od:4", startedAt), goesOnFrom) << heardUntil << " from " << startedAt;
        EXPECT_EQ(stops.resume("od:5", startedAt), std::nullopt);
    }
}

// A host that pauses at a time it drew long before resumes there: the sound goes on where it stopped.
TEST(StoppedSounds, GoOnWhereTheyStoppedForAHostThatPausedBehindThem)
{
    for (const double lag : {0.0, 0.3, 1.9}) {
        RE_StoppedSounds stops;
        stops.stop("od:4", 10, 10.3);
        stops.pausedAt(10 - lag);
        EXPECT_EQ(stops.resume("od:4", 10 - lag), 10.3) << lag;
    }
    RE_StoppedSounds stops;
    stops.stop("od:4", 10, 10.3);
    stops.pausedAt(7.5);
    EXPECT_EQ(stops.resume("od:4", 7.5), std::nullopt);
}

} // namespace
