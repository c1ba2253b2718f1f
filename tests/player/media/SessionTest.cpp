/*
 * Runs a media session against a fake delivery and a manual clock, so that answers, buffering and
 * time change exactly when a test says so. A test opens the session, calls play() and start(),
 * moves on with step() and compares look(), which joins the session's state to the requests the
 * delivery noted. Taking the requests empties the list, so an expectation covers what happened
 * since the previous look. Held answers keep the session waiting until answer() or close() lets it
 * go on.
 */
#include "general/os/OS_Clock.h"
#include "player/media/ML_MediaSession.h"
#include "tests/player/media/EchoDecoder.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class Session : public testing::Test {
protected:
    void TearDown() override
    {
        // Closing comes before the look at the log, so that an assertion logged while the session
        // goes down fails the test too.
        close();
        EXPECT_FALSE(log.contains("Assert")) << log.text();
    }

    void open() { session.emplace(*delivery.prototype(), nullptr); }

    /// Leaves the session open, with one stream and no request noted.
    void openWithStream()
    {
        open();
        stream = &addStream(1);
        // Drops what the opening and the setup of stream 1 noted, so a test's first look begins
        // with its own requests.
        delivery.takeRequests();
    }

    ML_MediaStream& addStream(uint16_t id)
    {
        // The channel has to exist first: createStream() returns kChannelNotFound for an id that
        // the delivery lacks.
        delivery.addChannel(id);
        ML_MediaStream* made = nullptr;
        EXPECT_EQ(session->createStream(echoStream(id).toRecord(), {}, made), kOk);
        session->setupStream(*made);
        return *made;
    }

    void playFrom(double start, double end = -1.0)
    {
        session->play(start, end, 1.0f, false);
        session->start();
    }

    void step(double time = -3.0, uint64_t milliseconds = 1)
    {
        // The clock moves first, since setTime() is given the new reading. With a negative or NaN
        // time the media time follows the clock instead of the host.
        clock.advance(milliseconds);
        session->setTime(time, OS_getMilliseconds());
    }

    void answer()
    {
        delivery.answer();
        step();
    }

    /// An answer that is due waits in the session's queue until the close has been sent.
    void close()
    {
        // Requests sent during the close are answered at once. When TearDown() calls this after a
        // test that closed by itself, the optional is empty and reset() does nothing.
        delivery.holdAnswers = false;
        if (!delivery.answers.empty())
            delivery.answer();
        session.reset();
    }

    /// The state, and the requests since the last look.
    std::string look() { return session->getStateName() + std::string(": ") + delivery.takeRequests(); }
    double mediaTime() { return stream->getTime(session->getLastStep()); }

    // Members are destroyed in reverse order, so the session goes before the delivery, the log and
    // the clock declared above it.
    OS_ManualClock clock;
    LogCapture log;
    FakeDelivery delivery;
    std::optional<ML_MediaSession> session;
    ML_MediaStream* stream = nullptr;
};

TEST_F(Session, PrerollsPlaysStopsAndCloses)
{
    delivery.isPrebuffered = false;
    openWithStream();
    playFrom(2.0, 9.0);
    step();
    EXPECT_EQ(look(), "PREROLLING: preroll 2");
    EXPECT_EQ(session->getStatus(), kNotReady);
    EXPECT_FALSE(stream->isPlaying());

    delivery.isPrebuffered = true;
    step();
    EXPECT_EQ(look(), "PLAYING: ");
    EXPECT_EQ(session->getClockStatus(), kOk);
    EXPECT_EQ(session->getPlayEnd(), 9.0);
    EXPECT_TRUE(stream->isPlaying());
    EXPECT_TRUE(addStream(2).isPlaying());

    session->stop();
    step();
    // The setup belongs to stream 2, which was attached after the previous look and played at
    // once.
    EXPECT_EQ(look(), "OPEN: setup 2; pause");
    EXPECT_FALSE(stream->isPlaying());

    session->removeStream(*stream);
    const uint64_t before = OS_getMilliseconds();
    close();
    EXPECT_EQ(delivery.takeRequests(), "close 1; deinit");
    EXPECT_EQ(OS_getMilliseconds(), before) << "a local session closes without sleeping";
}

TEST_F(Session, AStartAtThePrerolledTimeGoesOnFromWhatIsBuffered)
{
    delivery.bufferTime = 5.0;
    openWithStream();
    session->play(2.0, 9.0, 1.0f, true);
    step();
    step();
    EXPECT_EQ(look(), "OPEN: preroll 2; pause");
    EXPECT_EQ(session->getStatus(), kOk);
    EXPECT_EQ(session->getClockStatus(), kNotReady);

    session->start();
    // The preroll left 2 to 2 + 5 = 7 in the buffer, so the delivery is asked for 7 to 9 while the
    // media time still starts at 2.
    EXPECT_EQ(look(), "PLAYING: play 7 to 9");
    EXPECT_EQ(mediaTime(), 2.0);

    session->stop();
    step();
    playFrom(3.0);
    // The stop is followed by another preroll at 2. A start at 3 cannot use it, so it is paused
    // and a preroll at 3 takes its place.
    EXPECT_EQ(look(), "PREROLLING: pause; preroll 2; pause; preroll 3");
}

TEST_F(Session, OnlyTheLastRequestOutlastsAnAnswer)
{
    openWithStream();
    delivery.holdAnswers = true;
    playFrom(1.0);
    session->stop();
    playFrom(4.0);
    // While preroll 1 is unanswered, the stop and the second start lead to no more than a
    // reposition. Two answers bring the session to preroll 4, the third to PLAYING.
    EXPECT_EQ(look(), "PREROLL_STARTING: preroll 1; reposition");
    answer();
    answer();
    EXPECT_EQ(look(), "PREROLL_STARTING: pause; preroll 4");
    answer();
    EXPECT_EQ(look(), "PLAYING: ");
    EXPECT_EQ(session->getPlayStart(), 4.0);
}

TEST_F(Session, AStreamAttachedDuringAPrerollRestartsIt)
{
    delivery.isPrebuffered = false;
    openWithStream();
    session->play(1.0, -1.0, 1.0f, true);
    session->start();
    // Stream 2 joins while the preroll runs, so the session pauses and prerolls again from the
    // same time.
    addStream(2);
    EXPECT_EQ(look(), "PREROLLING: preroll 1; setup 2; pause; preroll 1");
    delivery.isPrebuffered = true;
    step();
    EXPECT_EQ(look(), "PLAYING: ");
}

TEST_F(Session, RebuffersWhileTheDeliveryIsFrozen)
{
    openWithStream();
    playFrom(0.0, 9.0);
    step();
    // Two steps see the delivery frozen at 3.5, yet one pause and one play go out: the same freeze
    // is handled once.
    delivery.frozenAt = 3.5;
    step();
    step();
    EXPECT_EQ(look(), "REBUFFERING: preroll 0; pause; play 3.5 to 9");
    EXPECT_TRUE(stream->isPlaying());

    // No step saw the first freeze end.
    delivery.frozenAt = 3.75;
    // A freeze at another position counts as a new one and gets its own pause and play.
    step();
    step();
    EXPECT_EQ(look(), "REBUFFERING: pause; play 3.75 to 9");
    delivery.frozenAt.reset();
    step();
    EXPECT_EQ(look(), "PLAYING: ");

    delivery.frozenAt = 4.0;
    delivery.playResult = kIoError;
    step();
    EXPECT_EQ(look(), "OPEN: pause; play 4 to 9");
    EXPECT_EQ(session->getClockStatus(), kIoError);
    EXPECT_FALSE(stream->isPlaying());
}

TEST_F(Session, AFailedPrerollFailsTheStartThatWaitedForIt)
{
    openWithStream();
    // This result applies to prerolls as well as to plays.
    delivery.playResult = kIoError;
    playFrom(1.0);
    EXPECT_EQ(look(), "OPEN: preroll 1");
    EXPECT_EQ(session->getStatus(), kIoError);
    EXPECT_EQ(session->getClockStatus(), kIoError);
}

TEST_F(Session, ClosesFromEveryWait)
{
    // A delivery that waits for its server is told to give up, as it is while prerolling.
    delivery.holdAnswers = true;
    open();
    close();
    EXPECT_EQ(delivery.takeRequests(), "init; reposition; deinit");

    openWithStream();
    // close() has switched the holding off; it is set again after the opening, which needs its
    // answers.
    delivery.holdAnswers = true;
    playFrom(0.0);
    close();
    EXPECT_EQ(delivery.takeRequests(), "preroll 0; reposition; deinit");

    delivery.initResult = kFileNotFound;
    open();
    playFrom(0.0);
    EXPECT_EQ(look(), "DEAD: init");
    EXPECT_EQ(session->getOpenStatus(), kFileNotFound);
}

TEST_F(Session, RefusesOtherSpeedsAndStandsStillAtZero)
{
    openWithStream();
    session->play(0.0, -1.0, 0.0f, false);
    session->start();
    session->restart();
    EXPECT_EQ(look(), "OPEN: ");
    session->play(0.0, -1.0, 0.5f, false);
    session->start();
    EXPECT_EQ(look(), "PREROLLING: preroll 0");
    EXPECT_TRUE(log.contains("Unable to play at speed 0.5, playing at normal speed"));
}

TEST_F(Session, FollowsTheHostsTimeOrElseTheWallClock)
{
    openWithStream();
    step(-3.0, 500);
    EXPECT_EQ(mediaTime(), 0.0);
    playFrom(2.0);
    step();
    // Playback began at 2.0 with the step above, so 250 ms on the clock make 2.25.
    step(NAN, 250);
    EXPECT_DOUBLE_EQ(mediaTime(), 2.25);
    step(7.0);
    step(-3.0, 0);
    EXPECT_EQ(mediaTime(), 7.0) << "a step on the clock within the millisecond leaves the host's time";
    step(7.01, 0);
    EXPECT_EQ(mediaTime(), 7.01) << "the host's time is taken within a millisecond too";
}

TEST_F(Session, ANetworkStreamFollowsItsChannelFromTheStartTimeOn)
{
    delivery.isLocal = false;
    openWithStream();
    playFrom(2.0);
    step(9.0);
    // The host's 9.0 does not count for a network stream. Until the channel has a later time the
    // start time stands; the channel's 2500 ms then read as 2.5 without another step.
    EXPECT_EQ(mediaTime(), 2.0);
    delivery.channels.at(1).mediaTime = 2500;
    EXPECT_EQ(mediaTime(), 2.5);
}

TEST_F(Session, DrivesAndReleasesAHostClock)
{
    // The callbacks take no state of their own; a repeat of the test begins with no calls.
    static std::string calls;
    calls.clear();
    ML_HostClock host{
        .release = [](ML_HostClock*) { calls += "release"; },
        .start = [](ML_HostClock*,
                    double time) { return calls += "start " + std::to_string(int(time)) + " ", kOk; },
        .stop = [](ML_HostClock*) { return calls += "stop ", kOk; },
        .getTime = [](ML_HostClock*) { return 42.0; },
    };
    openWithStream();
    playFrom(2.0);
    step();
    session->setHostClock(&host);
    step();
    EXPECT_EQ(mediaTime(), 42.0);
    session->stop();
    playFrom(5.0);
    step();
    // The host clock is a local variable, so the session must release it before the test returns;
    // the close in TearDown() would come too late. The running clock is released without a stop.
    close();
    EXPECT_EQ(calls, "start 2 stop start 5 release");
}

TEST_F(Session, GivesEachChannelToOneStream)
{
    const ScopedConfig jitter("network.maxJitter", "1.5");
    delivery.bufferTime = 3.0;
    // openWithStream() adds channel 1 again, and the info set here has to outlast that to reach
    // the decoder.
    delivery.addChannel(1).decoderSpecificInfo = {1, 2, 3};
    openWithStream();
    EXPECT_EQ(delivery.channels.at(1).setup.maxJitter, 1.5f);
    EXPECT_EQ(delivery.channels.at(1).setup.bufferTime, 3.0f);
    EXPECT_EQ(EchoDecoder::of(stream->getDecoder()).info, (Bytes{1, 2, 3}));

    ML_MediaStream* other = nullptr;
    EXPECT_EQ(session->createStream(echoStream(1).toRecord(), {}, other), kChannelAlreadyOpen);
    EXPECT_EQ(session->createStream(echoStream(9).toRecord(), {}, other), kChannelNotFound);

    delivery.holdAnswers = true;
    // The stream goes while its setup is still unanswered; the close of its channel must follow
    // the setup.
    session->removeStream(addStream(2));
    answer();
    EXPECT_EQ(look(), "OPEN: setup 2; close 2");
}

} // namespace
