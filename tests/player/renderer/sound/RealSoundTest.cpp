/*
 * Plays sound through the RealSound renderer into a fake host that runs no device and whose play
 * time the tests set by hand. A test asks for a stretch of milliseconds; the channel's callback
 * answers by filling the host's buffer and then writing it, and the host records the time, type
 * and bytes of the block. The channel also lends the stream a clock that reads the host's play
 * time and drives its player. A last test sends a real file through the whole player into the same
 * host. References taken on the host must be back at zero by the end.
 */
#include "lumisto/clock.h"
#include "player/renderer/RealSound/RE_RealSoundRenderer.h"
#include "tests/support/Environment.h"
#include "tests/support/Process.h"
#include "tests/support/player/Player.h"
#include "tests/support/renderer/Sound.h"

#include <gtest/gtest.h>

namespace {

/// Every object of a RealPlayer in one, with one count of references.
struct Host final : PL_RealStream,
                    PL_RealSource,
                    PL_RealPlayer,
                    PL_RealClassFactory,
                    PL_RealAudioPlayer,
                    PL_RealAudioStream,
                    IRMAAudioStream2,
                    PL_RealBuffer {
    // Several bases lead to PL_RealUnknown, so Interface names the one to go through when Out is
    // that common base. The caller owns the reference taken here.
    template <typename Interface, typename Out>
    PL_RealResult give(Out*& out)
    {
        addRef();
        out = static_cast<Interface*>(this);
        return kRealOk;
    }

    PL_RealResult queryInterface(const PL_InterfaceId& id, PL_RealUnknown*& object) override
    {
        if (id == PL_RealClassFactory::kId)
            return give<PL_RealClassFactory>(object);
        if (id == PL_RealAudioPlayer::kId)
            return give<PL_RealAudioPlayer>(object);
        // With canRemove off this interface is refused, and the channel finds no way to take its
        // callback back.
        return id == IRMAAudioStream2::kId && canRemove ? give<IRMAAudioStream2>(object) : kRealNoInterface;
    }

    uint32_t addRef() override { return ++references; }
    // Reaching zero deletes nothing, as the host belongs to the test; the count only shows what
    // was not given back.
    uint32_t release() override { return --references; }

    PL_RealResult getSource(PL_RealSource*& source) override { return give<PL_RealSource>(source); }
    PL_RealResult getPlayer(PL_RealPlayer*& player) override { return give<PL_RealPlayer>(player); }
    PL_RealResult getEngine(PL_RealUnknown*& engine) override { return give<PL_RealPlayer>(engine); }
    PL_RealResult getContext(PL_RealUnknown*& context) override { return give<PL_RealPlayer>(context); }
    PL_RealResult createAudioStream(PL_RealAudioStream*& out) override
    {
        return give<PL_RealAudioStream>(out);
    }
    // The host is its own only buffer, so a block handed to set() stays in place until the next
    // one overwrites it.
    PL_RealResult createInstance(const PL_InterfaceId&, PL_RealUnknown*& out) override
    {
        return give<PL_RealBuffer>(out);
    }

    PL_RealUnknown* getValues() override
    {
        addRef();
        return static_cast<PL_RealStream*>(this);
    }

    PL_RealResult note(const char* call)
    {
        calls += call;
        return kRealOk;
    }

    uint32_t getPlayTime() override { return playTime; }
    PL_RealResult begin() override { return note("begin "); }
    PL_RealResult stop() override { return note("stop "); }
    PL_RealResult pause() override { return note("pause "); }
    PL_RealResult seek(uint32_t) override { return note("seek "); }

    PL_RealResult init(const PL_RealAudioFormat& given, PL_RealUnknown&) override
    {
        format = given;
        return initResult;
    }

    PL_RealResult addDataCallback(PL_RealDataCallback& given) override
    {
        callback = PL_RealRef(&given);
        return kRealOk;
    }

    PL_RealResult removeDataCallback(PL_RealDataCallback&) override
    {
        callback.reset();
        return kRealOk;
    }

    PL_RealResult set(std::span<const uint8_t> bytes) override
    {
        block.assign(bytes.begin(), bytes.end());
        return kRealOk;
    }

    PL_RealResult write(PL_RealAudioData& data) override
    {
        // A write without a buffer is a question: the host answers with the time at which it
        // expects the next block.
        if (!data.buffer) {
            data.time = expected;
            return kRealOk;
        }
        written += std::to_string(data.time) + ":" + std::to_string(static_cast<int>(data.type)) + " ";
        heard.insert(heard.end(), block.begin(), block.end());
        // Four bytes make a frame of 16-bit stereo. The division drops the fraction, so 1024
        // frames count as 23 ms.
        expected = data.time + static_cast<uint32_t>(block.size() / 4 * 1000 / kRate);
        return kRealOk;
    }

    /// The time and type of each block that is written in answer.
    std::string ask(uint32_t duration)
    {
        // Needs a callback, so a channel must have been opened first. The duration counts from the
        // expected time: at 116, a request for 1 ms is met by one block.
        EXPECT_EQ(callback->onDataNeeded(0, duration), kRealOk);
        return std::exchange(written, {});
    }

    uint32_t references = 0;
    bool canRemove = true;
    PL_RealResult initResult = kRealOk;
    uint32_t playTime = 0;
    uint32_t expected = 0;
    PL_RealAudioFormat format;
    PL_RealRef<PL_RealDataCallback> callback;
    Bytes block;
    Bytes heard;
    std::string written;
    std::string calls;
};

class RealSound : public testing::Test {
protected:
    void TearDown() override
    {
        // The channel goes before the clock, and both before the count is read. The clock is null
        // here if no open succeeded or the test released it itself.
        channel.reset();
        if (stream.clock)
            stream.clock->release(stream.clock);
        EXPECT_EQ(host.references, 0U);
    }

    void start()
    {
        // A failed assertion leaves only this helper; the test that called it goes on.
        ASSERT_EQ(channel->open(stream), kOk);
        EXPECT_EQ(channel->start(0), kOk);
    }

    Host host;
    ScriptedStream stream{{kRate, 1, 1024, 2}, noise(20)};
    RE_RealSoundRenderer renderer{&host};
    RE_SoundChannelHandle channel{renderer.createChannel(false)};
};

TEST_F(RealSound, WritesTimedStereoBlocksWhileStarted)
{
    start();
    EXPECT_EQ(host.format.channels, 2);
    EXPECT_EQ(host.format.maxBlockSize, 4096);
    // Times come from the place in the stream, rounded, not from adding up the host's: the fourth
    // block starts at 3072 / 44100 s, 69.7 ms, and is written at 70 although the host expects 69.
    // Type 2 marks the first block after a start.
    EXPECT_EQ(host.ask(100), "0:2 23:0 46:0 70:0 93:0 ");

    EXPECT_EQ(channel->stop(), kOk);
    EXPECT_EQ(host.ask(100), "");
    EXPECT_EQ(channel->start(0), kOk);
    EXPECT_EQ(channel->setVolume(0.5f), kOk);
    EXPECT_EQ(host.ask(1), "116:2 ");
    const Samples source = toSamples(stream.data);
    Samples halved(2048);
    // Five blocks were written before the stop, so this is the sixth. Each mono sample fills both
    // sides, hence i / 2.
    for (size_t i = 0; i < halved.size(); ++i)
        halved[i] = static_cast<int16_t>(source[5 * 1024 + i / 2] / 2);
    EXPECT_EQ(toSamples(host.block), halved);
}

TEST_F(RealSound, DropsAndCutsWhatTheHostHasPassed)
{
    start();
    host.expected = 50;
    EXPECT_EQ(host.ask(19), "50:2 ");
    // The blocks at 0 and 23 ms are dropped whole, and the one at 46 loses 712 bytes, 178 frames
    // or about 4 ms. The 846 frames left last 19 ms, just what was asked for.
    EXPECT_EQ(host.block.size(), 4096U - 712);

    LogCapture log;
    stream.failure = kIoError;
    EXPECT_EQ(host.ask(100), "");
    EXPECT_TRUE(log.contains("Sound read error: 1005 ("));
}

TEST_F(RealSound, TheFirstChannelLendsTheSessionItsPlayersClock)
{
    start();
    ML_HostClock* clock = stream.clock;
    host.playTime = 500;
    EXPECT_EQ(clock->start(clock, 2), kOk);
    host.playTime = 750;
    // The clock started at 2 s when the play time was 500, and 250 ms have passed since.
    EXPECT_DOUBLE_EQ(clock->getTime(clock), 2.25);
    EXPECT_EQ(clock->stop(clock), kOk);
    EXPECT_EQ(clock->start(clock, 0.85), kOk);

    // A channel that reaches the host by another player writes to the clock's, in that one's time.
    Host other;
    RE_RealSoundRenderer second(&other);
    channel.reset(second.createChannel(false));
    start();
    EXPECT_EQ(stream.clock, clock);
    stream.nextBlock = 10;
    // Block 10 lies at 232 ms of the stream. The clock was started at 0.85 s with the play time at
    // 750, so the host's time runs 100 ms behind the stream's, which gives 132.
    EXPECT_EQ(host.ask(1), "132:2 ");
    channel.reset();
    EXPECT_EQ(other.references, 0U);

    // Nulling the stream's pointer keeps TearDown from releasing the clock a second time.
    clock->release(std::exchange(stream.clock, nullptr));
    EXPECT_EQ(host.calls, "begin pause seek begin stop ");
}

TEST_F(RealSound, ACallbackThatCannotBeRemovedOutlivesItsChannelHarmlessly)
{
    LogCapture log;
    host.canRemove = false;
    start();
    EXPECT_TRUE(log.contains("Failed to get IRMAAudioStream2: 80004002"));
    channel.reset();
    // The host still holds the callback, which must answer with an error rather than reach for the
    // channel that is gone.
    EXPECT_EQ(host.callback->onDataNeeded(0, 100), kRealUnexpected);
}

TEST_F(RealSound, OpenFailsForAHostErrorOrABlockTooLargeOnceWidened)
{
    LogCapture log;
    host.initResult = 0xBAD;
    EXPECT_EQ(channel->open(stream), kInternalError);
    EXPECT_TRUE(log.contains("RealPlayer error: 00000bad"));

    host.initResult = kRealOk;
    // As mono a block takes 40000 bytes, but 80000 once widened to stereo.
    stream.format.framesPerBlock = 20000;
    EXPECT_EQ(channel->open(stream), kInternalError);
    EXPECT_EQ(stream.clock, nullptr);
}

TEST(RealSoundClient, PlaysAFileThroughTheSoundHandleAndInTheHostsTime)
{
    Host host;
    Player player(Player::Clock::kReal);
    const std::string clip = player.folder().path("tone.mp4");
    ffmpeg("-f lavfi -i testsrc=s=64x48:d=3 -f lavfi -i sine=1000:d=3 -ac 2 -c:v mpeg4 -c:a aac -skip_iods 0 "
           + clip);
    const auto timeAt = [&](uint32_t playTime) {
        host.playTime = playTime;
        OS_sleep(2); // A session reads its clock once a millisecond.
        double time = -1;
        EXPECT_EQ(player.call(&CL_HostBlock::idle, CL_OWN_CLOCK, &time), kOk);
        return time;
    };
    player.call(&CL_HostBlock::setClock, nullptr);
    player.call(&CL_HostBlock::setSoundHandle, static_cast<PL_RealStream*>(&host));
    player.start(clip);
    // Each round idles the player, which is what moves it on until the channel has registered its
    // callback.
    ASSERT_TRUE(waitUntil([&] { return timeAt(0), static_cast<bool>(host.callback); }));
    EXPECT_EQ(host.format.samplesPerSecond, 44100U);

    EXPECT_TRUE(host.ask(1000).starts_with("0:2 23:0 46:0 70:0 "));
    const Samples heard = toSamples(host.heard);
    const Samples source = toSamples(ffmpeg("-i " + clip + " -f s16le -"));
    ASSERT_GE(heard.size(), 2U * kRate);
    // Reads as many samples of the source as were heard, about one second out of three.
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), source.begin(),
                           [](int a, int b) { return std::abs(a - b) <= 1; }));

    // The session's time need not be zero at play time 0, so only the difference is compared.
    const double origin = timeAt(0);
    EXPECT_NEAR(timeAt(800) - origin, 0.8, 0.001);
    player.pause();
    EXPECT_EQ(host.calls, "begin pause ");
    player.play(2);
    // Play resumed at 2 s with the play time still at 800, so 900 is 0.1 s later.
    EXPECT_NEAR(timeAt(900), 2.1, 0.001);
    EXPECT_EQ(host.calls, "begin pause seek begin ");
    EXPECT_TRUE(host.ask(1).ends_with(":2 "));

    EXPECT_EQ(player.call(&CL_HostBlock::close), kOk);
    EXPECT_EQ(host.calls, "begin pause seek begin stop ");
    EXPECT_FALSE(host.callback);
    EXPECT_EQ(host.references, 0U);
}

} // namespace
