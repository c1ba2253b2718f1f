/*
 * Drives ML_MediaObject over a fake delivery and an echoing decoder, and checks the statuses, the
 * sessions that children share, the requests made to the delivery and the log. A test first sets
 * up the channels, because opening and stepping the root read them, and then opens, plays, starts
 * and steps it. Descriptors read from stream 1 announce children, which the tests open by urls
 * such as "od:10". Time comes from a manual clock or is passed in, so nothing depends on real
 * time.
 */
#include "general/os/OS_Clock.h"
#include "general/util/UT_Properties.h"
#include "player/media/ML_MediaObject.h"
#include "player/media/ML_MediaStream.h"
#include "tests/player/media/EchoDecoder.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

namespace {

constexpr double kOwnClock = ML_MediaObject::kOwnClock;
constexpr uint16_t kODStreamId = 1;
constexpr uint16_t kSceneId = 2;
const FakeStream kODStream{kODStreamId, OD_StreamType::kObjectDescriptor};

class MediaObject : public testing::Test {
protected:
    MediaObject()
    {
        // The only unit of each channel is due at 0 and holds the channel's own number, so a
        // decoded byte tells which stream it came from.
        for (uint16_t id = 1; id <= 6; ++id)
            delivery.addChannel(id, {{0, {static_cast<uint8_t>(id)}}});
    }

    void TearDown() override
    {
        // The tree is closed before the log is examined, so that an assertion raised by the
        // closing is caught too.
        root.reset();
        EXPECT_FALSE(log.contains("Assert")) << log.text();
    }

    void open(const std::vector<FakeStream>& streams)
    {
        root.reset();
        delivery.iod = encodeIOD(streams);
        // Ends with this method, while the tests read "key" from children much later, even after
        // the root is gone. The media object therefore must not rely on this local staying alive.
        UT_Properties properties;
        properties.setString("key", "value");
        root = ML_MediaObject::open(*delivery.prototype(), &properties);
    }

    /// Plays a scene whose object-descriptor stream has these units.
    void play(std::vector<FakeUnit> odUnits, double end = -1.0)
    {
        // Replaces the channel's default unit, so an empty list gives a descriptor stream that has
        // ended from the start. This has to happen before the open.
        delivery.channels.at(kODStreamId).units = std::move(odUnits);
        open({kODStream, echoStream(kSceneId, kODStreamId)});
        root->play(0.0, end, 1.0f, false);
        root->start();
        // The first step reads the descriptors that are due at 0; without it no "od:" url could be
        // found.
        root->step(kOwnClock);
    }

    ML_MediaHandle child(std::string_view url)
    {
        ML_MediaHandle opened;
        // Success here means that there is an object, not that it works: a child with a bad
        // address is opened with kOk and reports the failure through getStatus.
        EXPECT_EQ(root->openChild(url, opened), kOk) << url;
        return opened;
    }

    OS_Status tryChild(std::string_view url)
    {
        // The handle is dropped on return, so a child that does open is let go again at once and
        // just the status remains.
        ML_MediaHandle opened;
        return root->openChild(url, opened);
    }

    OS_ManualClock clock;
    LogCapture log;
    // Declared before the root, as are the clock and the log, so that they are still there when
    // the root is destroyed.
    FakeDelivery delivery;
    ML_MediaHandle root;
    UT_DecodedUnit decoded;
};

TEST_F(MediaObject, ChoosesItsStreams)
{
    FakeStream layer = echoStream(3);
    // Stream 3 becomes an enhancement of stream 2: it is ignored beside its base, and an orphan
    // without it.
    layer.base = 2;
    FakeStream refused = echoStream(2);
    refused.info = {EchoDecoder::kBadUnit};
    FakeStream absentODStream = kODStream;
    // The fixture has channels 1 to 6, so no channel answers to 9.
    absentODStream.id = 9;

    struct Case {
        std::vector<FakeStream> streams;
        OS_Status status;
        std::vector<int> chosen;
        const char* warning;
    };
    for (const Case& test : {
             // The chosen ids are in the object's own order, not the descriptor's: scene 2 comes
             // before descriptor stream 1, whereas clock reference 4 in the last case comes before
             // scene 2.
             Case{{kODStream, echoStream(2)}, kOk, {2, 1}, ""},
             Case{{echoStream(2), echoStream(3)}, kOk, {2}, ""},
             Case{{echoStream(2), layer}, kOk, {2}, "Ignoring secondary scalability streams for ES 2"},
             Case{
                 {refused, echoStream(3)}, kOk, {3}, "primary ES 2: bad decoder specific info (ML) (262160)"},
             Case{{refused}, kBadDecoderSpecificInfo, {}, "Could not create stream for primary ES 2"},
             Case{{absentODStream, echoStream(2)}, kChannelNotFound, {}, "stream for secondary ES 9"},
             Case{{layer}, kNoGoodStreams, {}, "OD 1 has orphan ES 3"},
             Case{{kODStream}, kNoGoodStreams, {}, "OD stream without associated BIFS stream for ES 1"},
             Case{{{4, OD_StreamType::kClockReference}},
                  kNoGoodStreams,
                  {},
                  "Unsupported stream type for ES 4: 2"},
             Case{{{4, OD_StreamType::kClockReference}, echoStream(2)}, kOk, {4, 2}, ""},
         }) {
        const LogCapture warnings;
        open(test.streams);
        EXPECT_EQ(root->getStatus(), test.status) << test.warning;
        std::vector<int> chosen;
        for (const ML_MediaStream* stream : root->getStreams())
            chosen.push_back(stream->getESD().ES_ID);
        EXPECT_EQ(chosen, test.chosen) << test.warning;
        EXPECT_NE(warnings.text().find(test.warning), std::string::npos) << warnings.text();
    }
}

TEST_F(MediaObject, IsPendingUntilEveryStreamIsAttached)
{
    delivery.holdAnswers = true;
    // The failure belongs to one stream, but the object must not report it early: the status is
    // still kNotReady ahead of the third and last answer.
    delivery.channels.at(kODStreamId).setupResult = kIoError;
    open({kODStream, echoStream(kSceneId)});
    for (int answers = 0; answers < 3; ++answers) {
        EXPECT_EQ(root->getStatus(), kNotReady);
        delivery.answer();
        root->step(kOwnClock);
    }
    EXPECT_EQ(root->getStatus(), kIoError);
    // The object is closed in TearDown through this same delivery, so the hold is lifted first.
    delivery.holdAnswers = false;
}

TEST_F(MediaObject, AFailedObjectIsHarmless)
{
    play({});
    const ML_MediaHandle withoutSession = child("other.mp4"); // Resolves to an "http:" URL.
    // Set after the root is open, so it affects just the second object, whose session cannot even
    // be initialised.
    delivery.initResult = kFileNotFound;
    const ML_MediaHandle unopened = ML_MediaObject::open(*delivery.prototype(), nullptr);

    for (const auto& [failed, status] :
         {std::pair{withoutSession, kBadURL}, std::pair{unopened, kFileNotFound}}) {
        // Every control call is made on an object that has failed. None may crash or replace the
        // first error, which all the status queries go on reporting.
        failed->play(0.0, -1.0, 1.0f, true);
        failed->start();
        failed->restart();
        failed->step(1.0);
        failed->stop();
        EXPECT_EQ(failed->getStatus(), status);
        EXPECT_EQ(failed->getPrerollStatus(), status);
        EXPECT_EQ(failed->getPlayStatus(), status);
        EXPECT_EQ(failed->decode(kOwnClock, decoded), status);
        EXPECT_EQ(failed->getStreamType(), OD_StreamType::kUnknown);
        EXPECT_EQ(failed->getDuration(), -1.0);
        EXPECT_EQ(failed->getMediaTime(), 0.0);
        EXPECT_FALSE(failed->get<kPropertyVideoSize>());
        EXPECT_FALSE(failed->get<kPropertyPictureWidth>());
    }
    bool needsAll = false;
    // Unlike get, which returns an empty optional, read gives the reason for a missing value as a
    // status.
    EXPECT_EQ(withoutSession->read<kPropertyNeedsAllChannels>(needsAll), kPropertyNotAvailable);
}

TEST_F(MediaObject, ThePrerollWaitsForTheFirstDescriptorsButNotForEver)
{
    play({});
    EXPECT_EQ(root->getPlayStatus(), kOk) << "the stream has ended";
    play({{5000, encodeODUpdate({{10, {echoStream(3)}}})}});
    EXPECT_EQ(root->getPlayStatus(), kOk) << "its first unit is not due";
    play({{0, fromHex("01 7F")}});
    EXPECT_EQ(root->getPlayStatus(), kODDecoderError);
    EXPECT_TRUE(log.contains("Failed to read from OD stream"));
    // The stream now has nothing more for the moment but has not ended, so descriptors may still
    // come and the preroll goes on waiting. In the first case the same empty list counted as the
    // end.
    delivery.channels.at(kODStreamId).afterLastUnit = kNoData;
    play({});
    EXPECT_EQ(root->getPlayStatus(), kNotReady);
}

/// Descriptor 10 is an inlined scene on the root's clock, whose own descriptors come on stream 3.
FakeUnit announceInlinedScene()
{
    const FakeStream odStream{3, OD_StreamType::kObjectDescriptor, OD_ObjectType::kSystems, kSceneId};
    return {0, encodeODUpdate({{10, {odStream, echoStream(4, kSceneId)}}})};
}

TEST_F(MediaObject, AChildWithBrokenDescriptorsHoldsUpNoPreroll)
{
    // Prepared before the play, because the root's step opens the inlined scene in advance and
    // reads this stream.
    delivery.channels.at(3).units = {{0, fromHex("01 7F")}};
    delivery.channels.at(3).afterLastUnit = kIoError;
    play({announceInlinedScene()});
    root->step(kOwnClock);
    EXPECT_EQ(root->getPlayStatus(), kOk);
    const ML_MediaHandle broken = child("od:10");
    EXPECT_EQ(broken->getPlayStatus(), kODDecoderError);

    // The second preroll begins with the broken child already in the tree, and it must not be held
    // up either.
    root->restart();
    root->step(kOwnClock);
    root->step(kOwnClock);
    EXPECT_EQ(root->getPlayStatus(), kOk);
}

TEST_F(MediaObject, AChildThatJoinsAPrerollDoesNotHoldItUp)
{
    delivery.channels.at(3).units = {{0, encodeODUpdate(20, "elsewhere.mp4")}};
    play({announceInlinedScene()});
    root->step(kOwnClock);
    child("od:10"); // Claimed and let go, so that the next asker opens it anew.

    // The child is opened while the new preroll is under way. Its own descriptors are still
    // unread, yet the root needs just one step to finish.
    root->restart();
    const ML_MediaHandle late = child("od:10");
    root->step(kOwnClock);
    EXPECT_EQ(root->getPlayStatus(), kOk);

    ML_MediaHandle grandchild;
    EXPECT_EQ(late->decode(0.0, decoded), kOk);
    // Descriptor 20 comes from the child's own stream 3 and is read by the decode above, so the
    // order of these two lines matters.
    EXPECT_EQ(late->openChild("od:20", grandchild), kOk);
}

TEST_F(MediaObject, ChildrenShareASessionWhenTheyShareAClock)
{
    // Descriptor 10 runs on the clock of the root's scene, 11 on its own, and 12 on the clock of
    // stream 4, which belongs to 11. That makes two sessions for four objects.
    play({{0, encodeODUpdate(
                  {{10, {echoStream(3, kSceneId)}}, {11, {echoStream(4)}}, {12, {echoStream(5, 4)}}})}});
    EXPECT_EQ(root->getPlayStatus(), kOk);
    // Just stream 3 is set up in advance, because it shares the root's session, which is paused
    // and prerolled again to take it in. Streams 4 and 5 wait until someone asks for them.
    EXPECT_EQ(delivery.takeRequests(), "init; setup 2; setup 1; preroll 0; setup 3; pause; preroll 0");

    const ML_MediaHandle inStep = child("od:10");
    // The scheme may be in capitals, and the number may have a space and a sign before it and text
    // after it; this still means 11.
    const ML_MediaHandle apart = child("OD: +11 and more");
    const ML_MediaHandle sibling = child("od:12");
    EXPECT_EQ(inStep->getSession(), root->getSession());
    EXPECT_NE(apart->getSession(), root->getSession());
    EXPECT_EQ(sibling->getSession(), apart->getSession());
    // An object on its own clock has one holder at a time. Descriptor 13 was never announced,
    // hence the different error.
    EXPECT_EQ(tryChild("od:11"), kMediaObjectAlreadyOpen);
    EXPECT_EQ(tryChild("od:13"), kODNotFound);

    inStep->start();
    inStep->stop();
    EXPECT_EQ(root->getPlayStatus(), kOk) << "a child cannot stop its parent's session";
    EXPECT_EQ(apart->getPlayStatus(), kNotReady);
    apart->start();
    root->step(kOwnClock);
    // The sibling was never started itself; starting `apart` started the session that both use.
    // The byte 5 shows that the data are from its own channel.
    ASSERT_EQ(sibling->decode(kOwnClock, decoded), kOk);
    EXPECT_EQ(*static_cast<const uint8_t*>(decoded.data), 5);
}

// A scene starts a child after the step of its tree: one on a clock of its own plays at once when its data
// are there, and a preroll that waits for data, as a network one does, goes on waiting. A root ends its
// preroll in its step, with the descriptors that the step reads.
TEST_F(MediaObject, AChildOnAClockOfItsOwnPlaysOnceItsDataAreThere)
{
    play({{0, encodeODUpdate({{11, {echoStream(4)}}})}});
    for (const bool prebuffered : {true, false}) {
        delivery.isPrebuffered = prebuffered;
        // Let go at the end of each pass, so the second pass opens the descriptor anew instead of
        // being told that it is already open.
        const ML_MediaHandle apart = child("od:11");
        apart->play(0.0, -1.0, 1.0f, false);
        apart->start();
        apart->finishPreroll();
        EXPECT_EQ(apart->getPlayStatus(), prebuffered ? kOk : kNotReady) << prebuffered;
        // Making the data available does not end the preroll by itself; the step that follows
        // does.
        delivery.isPrebuffered = true;
        root->step(kOwnClock);
        EXPECT_EQ(apart->getPlayStatus(), kOk) << prebuffered;
    }

    open({kODStream, echoStream(kSceneId, kODStreamId)});
    root->play(0.0, -1.0, 1.0f, false);
    root->start();
    root->finishPreroll();
    EXPECT_EQ(root->getPlayStatus(), kNotReady);
}

TEST_F(MediaObject, SyncAllPutsEveryChildOnOneSession)
{
    const ScopedConfig syncAll("media.syncAll", "TRUE");
    play({{0, encodeODUpdate({{10, {echoStream(3)}}, {11, {{4, OD_StreamType::kAudio}}}})}});
    // With one session for everything, all six channels are opened before the first stream is set
    // up.
    EXPECT_TRUE(
        delivery.takeRequests().starts_with("init; open 1; open 2; open 3; open 4; open 5; open 6; setup 2"));
    EXPECT_EQ(root->getPlayStatus(), kOk);
    EXPECT_EQ(child("od:10")->getSession(), root->getSession());
    // No decoder takes the audio stream. The failure stays with this child, and the root's preroll
    // has succeeded regardless.
    EXPECT_EQ(child("od:11")->getStatus(), kNoDecoderForObjectType);
}

TEST_F(MediaObject, AChildOpenedInAdvanceEndsWithItsLastHolder)
{
    play({{0, encodeODUpdate({{10, {echoStream(3, kSceneId)}}})}});
    ML_MediaHandle first = child("od:10");
    ML_MediaHandle second = child("OD:10");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->decode(0.0, decoded), kOk);

    // Throws away the requests of the start, so that what follows shows just what letting go
    // causes.
    delivery.takeRequests();
    first.reset();
    EXPECT_EQ(delivery.takeRequests(), "");
    second.reset();
    EXPECT_EQ(delivery.takeRequests(), "close 3");
    // The unit at 0 was already consumed by the first object, so getting it again proves that the
    // stream was opened afresh.
    EXPECT_EQ(child("od:10")->decode(0.0, decoded), kOk) << "the next asker gets the stream from its start";
}

TEST_F(MediaObject, AFullTreeRefusesOnlyNewChildren)
{
    play({{0, encodeODUpdate({{10, {echoStream(3, kSceneId)}}, {11, {echoStream(4)}}})}});
    // Two places are already taken, by the root and by descriptor 10, which was opened in advance.
    // The rest are filled with children that failed to open, since these count as well.
    std::vector<ML_MediaHandle> children(ML_MediaObject::kMaxTreeSize - 2);
    for (ML_MediaHandle& opened : children)
        opened = child("other.mp4");
    EXPECT_EQ(tryChild("other.mp4"), kMaxSessionDepth);
    EXPECT_EQ(tryChild("od:11"), kMaxSessionDepth);
    // Already part of the tree, so handing it out needs no new place. Descriptor 11 does need one
    // and gets it once a child below is released.
    const ML_MediaHandle openedInAdvance = child("od:10");

    children.pop_back();
    EXPECT_EQ(tryChild("od:11"), kOk);
}

TEST_F(MediaObject, ChildrenOutliveTheirParent)
{
    play({{0, encodeODUpdate({{10, {echoStream(3, kSceneId)}}, {11, {echoStream(4)}}})}});
    const ML_MediaHandle inStep = child("od:10");
    const ML_MediaHandle apart = child("od:11");
    root.reset();
    // One line for the closing, although two children are open.
    EXPECT_EQ(log.count("MediaObject closed with child still open"), 1u);

    // Nobody steps this child any more now that the root is gone, so it is started and stepped by
    // hand. The other one was already running in the root's session.
    apart->start();
    apart->step(kOwnClock);
    for (const ML_MediaHandle& orphan : {inStep, apart}) {
        EXPECT_EQ(orphan->decode(0.0, decoded), kOk);
        EXPECT_STREQ(orphan->getProperties()->getString("key"), "value");
        orphan->stop();
    }
}

TEST_F(MediaObject, LaterDescriptorsArriveWithTheDecode)
{
    play({{0, encodeODUpdate(10, "elsewhere.mp4")},
          {2000, encodeODUpdate({{11, {echoStream(3, kSceneId)}}})}});
    EXPECT_EQ(child("od:10")->getStatus(), kBadURL);
    EXPECT_EQ(tryChild("od:11"), kODNotFound);

    // Merely an address to recognise again below; there is no scene behind it, so nothing may
    // dereference it.
    auto* scene = reinterpret_cast<SG_Scene*>(&decoded);
    EXPECT_EQ(root->set<kPropertyScene>(scene), kOk);
    // Reaches the unit at 2000 ms, which brings descriptor 11. The scene is set before this, so
    // that the child's decoder is opened with it.
    EXPECT_EQ(root->decode(2.0, decoded), kOk);
    const ML_MediaHandle late = child("od:11");
    EXPECT_EQ(late->decode(2.0, decoded), kOk);

    const ML_DecoderOpenParams& params = EchoDecoder::of(*late).params;
    EXPECT_EQ(params.scene, scene);
    EXPECT_NE(params.objectDescriptors, nullptr);
    EXPECT_NE(params.decoderSpecificInfo, nullptr);
    EXPECT_EQ(std::tuple(params.ES_ID, params.timeScale, params.streamType, params.versionId),
              std::tuple(3u, 1000u, 3u, 0x0801u));
}

TEST_F(MediaObject, DecodeReportsFailuresAndTheEndOfTheRange)
{
    // Times in milliseconds: a good unit, a bad one, and one far beyond the end of the range at 1
    // s.
    delivery.channels.at(kSceneId).units = {{100}, {200, {EchoDecoder::kBadUnit}}, {9000}};
    play({}, 1.0);
    EXPECT_EQ(root->decode(kOwnClock, decoded), kNoData);
    clock.advance(100);
    root->step(kOwnClock);
    EXPECT_EQ(root->decode(kOwnClock, decoded), kOk);
    EXPECT_EQ(root->decode(0.2, decoded), kDecoderError);
    // A failed unit leaves the result of the one before it, at 100 ms, untouched.
    EXPECT_EQ(decoded.time, 0.1);
    EXPECT_TRUE(log.contains("Decoder failure at 0.200000 (decoder lmsmp4wrl ES 2)"));
    EXPECT_EQ(root->decode(0.9, decoded), kNoData);
    // The range decides, not the stream: the unit at 9000 ms is still unread, but 1.0 is the end
    // given to play.
    EXPECT_EQ(root->decode(1.0, decoded), kEndOfStream);

    // The data come from the caller and not from a stream, so a time of 4.0 beyond the range is
    // accepted.
    EXPECT_EQ(root->decodeBuffer(0.0, 4.0, Bytes{1, 2}, decoded), kOk);
    EXPECT_EQ(std::pair(decoded.time, decoded.size), std::pair(4.0, 2u));
    EXPECT_EQ(root->decodeBuffer(0.0, 4.0, Bytes{EchoDecoder::kBadUnit}, decoded), kDecoderError);
    EXPECT_TRUE(log.contains("Decoder failure (decoder lmsmp4wrl ES 2)"));
}

TEST_F(MediaObject, CountsTheBytesOfTheWholeTree)
{
    delivery.channels.at(1).statistics.accessUnitBytes = 1;
    delivery.channels.at(3).statistics.accessUnitBytes = 20;
    delivery.channels.at(3).statistics.transportBytes = 5'000'000'000;
    // Stream 3 counts with its transport bytes instead of its 20 access unit bytes, and stream 1,
    // which has none, with its 1 byte: 5,000,000,000 + 1. The sum does not fit in 32 bits.
    play({{0, encodeODUpdate({{10, {echoStream(3, kSceneId)}}})}});
    EXPECT_EQ(root->get<kPropertyBytesReceived>(), 5'000'000'001u);

    // Sixteen bytes for a value of eight: a length that does not match exactly is refused, even
    // when there is more than enough room.
    uint64_t tooLong[2] = {};
    EXPECT_EQ(root->getProperty(kPropertyBytesReceived, tooLong, sizeof(tooLong), nullptr),
              kBadPropertyLength);
    EXPECT_EQ(root->setProperty(kPropertyScene, tooLong, sizeof(tooLong)), kBadPropertyLength);
}

} // namespace
