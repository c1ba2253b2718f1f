/*
 * Plays whole MPEG-4 presentations that carry an MPEG-J stream and checks what passes between the
 * player and the application. The playback tests write their files into the player's folder and
 * step the player by hand. Where an Application exists, it is built before the player and records
 * the calls it receives as text, and takeCalls hands over that record and empties it. In the other
 * direction the application reads and changes the scene through its own functions, often from a
 * second thread, and the effect is looked for after the player's next step. The last test leaves
 * the player out and drives an ML_MediaObject over a fake delivery.
 */
#include "codec/Common/bifs/BI_Decoders.h"
#include "general/os/OS_Library.h"
#include "general/scenegraph/SG_Scene.h"
#include "general/util/UT_Text.h"
#include "player/client/CL_Client.h"
#include "player/media/MPEGJDecoder/ML_MPEGJDecoder.h"
#include "tests/player/media/MPEGJDecoder/Application.h"
#include "tests/support/bifs/BifsWriter.h"
#include "tests/support/delivery/Delivery.h"
#include "tests/support/media/FakeDelivery.h"
#include "tests/support/player/Player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <tuple>

namespace {

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
// The same colour as kGreen, so a write of this value to the square's material shows up as kGreen
// in the picture.
constexpr MPJValue kGreenValue{.kind = kMPJColor, .count = 1, .floats = {0, 1, 0}};

Bytes bytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}

/// A presentation of a scene file in the player's folder and an MPEG-J stream.
std::string describe(const Player& player, const char* sceneFile)
{
    // Times are in milliseconds. The two units come back in the application's record as "decode 0
    // 0 one" and "decode 200 200 two".
    player.folder().write("app.mmf",
                          makeMPEGJMMF({{0, 0, true, bytesOf("one")}, {200, 200, true, bytesOf("two")}}));
    // Stream 1 carries the object descriptors, stream 2 the scene and stream 3 the application.
    // Stream 3 is announced by object descriptor 5, which is the number that the log gives when
    // the application cannot be created.
    return player.folder().write("movie.mtx", UT_format(R"(
        <mp4movie duration="60000" timescale="1000" ocrDefaults="simple">
          <initialobjectdescriptor id="1"><ESDescriptor id="1"/><ESDescriptor id="2"/></initialobjectdescriptor>
          <track id="1">
            <media type="odsm"/><ObjectDescriptor id="5"><ESDescriptor id="3"/></ObjectDescriptor>
          </track>
          <track id="2" dependsOn="1"><media src="%s"/></track>
          <track id="3"><media src="app.mmf"/></track>
        </mp4movie>)",
                                                        sceneFile));
}

/// A red square of the material "Paint" under the sensor "Touch", and the Inline "Frame" without a url.
void startSquare(Player& player)
{
    BifsWriter out;
    // The list count must match the nodes written below: the Shape, the TouchSensor and the
    // Inline.
    out.scene(false, true).node("Group").field("children").list(3);
    out.node("Shape").field("appearance").node("Appearance").field("material").node("Material2D", 1, "Paint");
    out.field("emissiveColor").floats({1, 0, 0}).field("filled").bits("1").end().end();
    out.field("geometry").node("Rectangle").field("size").floats({50, 50}).end().end();
    out.node("TouchSensor", 2, "Touch").end().node("Inline", 3, "Frame").end().end().endScene();
    player.folder().write("scene.mmf",
                          makeSceneMMF(2, BifsWriter::Config().toBytes(), {{0, 0, true, out.bytes()}}));
    player.start(describe(player, "scene.mmf"));
    // Past the application's first unit at 0 ms and short of the second at 200 ms, so the record
    // holds just "one" when a test begins.
    player.stepTo(0.12);
}

uint32_t centreOf(const Player& player)
{
    return player.pixel(player.frame().width / 2, player.frame().height / 2);
}

// Changes just the calling thread, not the order: the join comes before the return, so the work
// may capture locals by reference and its results can be read straight afterwards.
template <typename Work>
void onAnotherThread(Work work)
{
    std::thread(work).join();
}

TEST(MPEGJPlayback, AnApplicationChangesTheSceneAndHearsOfClicks)
{
    // The index of the sensor's event, given when listening starts and returned as the first
    // number of "event 4 1:1".
    constexpr int kIsActive = 4;
    Application app;
    Player player;
    startSquare(player);
    EXPECT_EQ(app.takeCalls(), "init; scene 1; start; decode 0 0 one");
    player.stepTo(0.4);
    EXPECT_EQ(app.takeCalls(), "decode 200 200 two");
    EXPECT_EQ(centreOf(player), kRed);

    MPJNodeHandle paint = 0;
    onAnotherThread([&] {
        paint = app.find("Paint");
        // Field 0 of the material still holds the red that startSquare wrote, and the next call
        // overwrites that same field.
        EXPECT_EQ(app.read(paint, 0), "2:1 0 0");
        EXPECT_EQ(app.scene.sendEventIn(paint, 0, &kGreenValue), kMPJOk);
        app.scene.startListenEventOut(app.find("Touch"), kIsActive);
    });
    // The event was sent from the other thread; the picture is looked at after one further step of
    // the host.
    player.step();
    EXPECT_EQ(centreOf(player), kGreen);
    // The square covers the middle of the picture, so one click gives two events: active on the
    // press (1) and inactive on the release (0).
    player.click(player.frame().width / 2, player.frame().height / 2);
    EXPECT_EQ(app.takeCalls(), "event 4 1:1; event 4 1:0");

    EXPECT_EQ(player.call(&CL_HostBlock::close), kOk);
    EXPECT_EQ(app.takeCalls(), "stop; close");
    // The handle was good before the close. Afterwards the application may still call, and gets an
    // error status for the node.
    EXPECT_EQ(app.scene.sendEventIn(paint, 0, &kGreenValue), kMPJBadNode);
}

// For ThreadSanitizer. Each new url closes a media object, a scene and a script on the application's thread.
TEST(MPEGJPlayback, AnApplicationRunsAlongsideTheHostUntilClose)
{
    const LogCapture log;
    Application app;
    Player player;
    // The script prints "over" when it is shut down, so counting that word in the log counts the
    // inner scenes that have been closed.
    player.folder().write("inner.wrl", "BIFSConfig { pixelMetric TRUE } Group { children Script { url "
                                       "\"javascript: function shutdown() { print('over') }\" } }");
    startSquare(player);

    std::atomic<int> frames = 0;
    std::atomic<int> calls = 0;
    // The node handles and the function table are captured by value before the thread starts. The
    // counters are captured by reference, so the thread has to be joined before they go out of
    // scope.
    std::thread thread([&, paint = app.find("Paint"), frame = app.find("Frame"), api = app.scene] {
        char name[] = "inner.wrl";
        MPJValue element{.kind = kMPJString, .count = 1, .text = name};
        const MPJValue url{.kind = kMPJString, .count = 1, .isMultiple = 1, .elements = &element};
        // The loop ends when an event is no longer accepted, which is how the thread learns of the
        // close. The url is sent again once ten more frames have passed: at about frames 0, 10,
        // 20, 30 and 40 of the 45. A refused url leaves `due` alone and is tried again in the next
        // round.
        for (int due = 0; api.sendEventIn(paint, 0, &kGreenValue) == kMPJOk; ++calls) {
            if (frames >= due && api.sendEventIn(frame, 0, &url) == kMPJOk)
                due = frames + 10;
        }
    });
    // The only join of the thread. Calls into the scene must fail by the time this runs, or the
    // loop above would not end and the close would hang.
    app.onClose = [&] { thread.join(); };
    for (; frames < 45; ++frames) {
        player.step();
        player.call(&CL_HostBlock::getFrameDuration);
        // Holds the host until the application has completed another round, so at least one event
        // falls between two frames however the threads are scheduled.
        for (const int seen = calls; calls == seen;)
            std::this_thread::yield();
    }
    EXPECT_EQ(centreOf(player), kGreen);
    EXPECT_GE(log.count("] over"), 2u) << log.text();
    EXPECT_EQ(player.call(&CL_HostBlock::close), kOk);
}

TEST(MPEGJPlayback, AScriptGetsItsEventsOnTheHostsThread)
{
    const LogCapture log;
    Application app;
    Player player;
    player.folder().write("scene.wrl", "BIFSConfig { pixelMetric TRUE } Group { children DEF S Script { "
                                       "eventIn SFColor tint "
                                       "url \"javascript: function tint(c) { print('green ' + c.g) }\" } }");
    player.start(describe(player, "scene.wrl"));
    player.stepTo(0.12);
    // The text scene gives the script just a name; it receives a node id here, before the
    // application looks it up.
    static_cast<CL_Client*>(player.block().client)->getSceneGraph()->findNode("S")->setNodeId(1);

    onAnotherThread([&] { EXPECT_EQ(app.scene.sendEventIn(app.find("S"), 1, &kGreenValue), kMPJOk); });
    // The send has already returned kMPJOk, yet the script has not run: the event waits for the
    // host's next step. The printed 1 is the green part of kGreenValue.
    EXPECT_FALSE(log.contains("green 1"));
    player.step();
    EXPECT_EQ(log.count("green 1"), 1u) << log.text();
}

TEST(MPEGJPlayback, OnlyTheFirstUpdateWhenConfigured)
{
    // Set before the player exists and kept until the end of the test, so it covers the start as
    // well as the later steps.
    const ScopedConfig only("mpegj.onlyFirstUpdate", "TRUE");
    const LogCapture log;
    Application app;
    Player player;
    startSquare(player);
    // Well past the second unit at 200 ms, so the missing "decode 200 200 two" is due to the
    // setting and not to the time.
    player.stepTo(0.4);
    EXPECT_EQ(app.takeCalls(), "init; scene 1; start; decode 0 0 one");
    EXPECT_EQ(log.count("onlyFirstUpdate is set"), 1u);
}

TEST(MPEGJPlayback, TheRestPlaysWithoutTheLibrary)
{
    const LogCapture log;
    // No Application is built here, so creating the media of descriptor 5 fails. That costs one
    // line in the log, and the scene still shows its red square.
    Player player;
    startSquare(player);
    EXPECT_EQ(centreOf(player), kRed);
    EXPECT_EQ(log.count("Failed to create child MPEG-J media 5: 1006"), 1u) << log.text();
}

TEST(MPEGJHandler, FollowsTheObjectDescriptors)
{
    ASSERT_EQ(OS_registerInternalLibrary("lmsmp4mpegj", "ML_MPEGJDecoder_Setup", ML_MPEGJDecoder_Setup), kOk);
    const auto application = [](uint16_t id) {
        // The last value names stream 1 as the clock, so these children run in step with the root.
        return FakeStream{id, OD_StreamType::kMPEGJ, OD_ObjectType::kSystems, 1};
    };
    // The text scene decoder that a client registers: the registry keeps the first decoder of a name for the
    // process, and the presentations of the tests beside this one decode text scenes.
    [[maybe_unused]] static const OS_Status registered =
        OS_registerInternalLibrary("lmsmp4wrl", "ML_WRLDecoder_Setup", ML_WRLDecoder_Setup);
    const auto sceneStream = [](uint16_t id) {
        return FakeStream{id, OD_StreamType::kSceneDescription, OD_ObjectType::kTextScene, 1};
    };
    const LogCapture log;
    Application app;
    SG_Scene scene;
    FakeDelivery delivery;
    delivery.iod = encodeIOD({{1, OD_StreamType::kObjectDescriptor}, sceneStream(2)});
    // Descriptor 4 lacks its channel, 5 is a scene in the first place, and only 6 can run.
    delivery.addChannel(1, {{0, encodeODUpdate({{4, {application(9)}},
                                                {5, {sceneStream(4), application(5)}},
                                                {6, {application(3), application(6)}}})},
                            {1000, fromHex("02 02 0180")}});
    delivery.addChannel(3, {{0, bytesOf("one")}});
    // Stream 9 is left without a channel on purpose; descriptor 4 refers to it and therefore
    // fails.
    for (const uint32_t id : {2, 4, 5, 6})
        delivery.addChannel(id);

    const ML_MediaHandle root = ML_MediaObject::open(*delivery.prototype(), nullptr);
    ASSERT_EQ(root->set<kPropertyScene>(&scene), kOk);
    root->play(0.0, -1.0, 1.0f, false);
    root->start();
    for (int steps = 0; steps < 3; ++steps)
        root->step(ML_MediaObject::kOwnClock);
    UT_DecodedUnit decoded;
    // The status is of no interest, because the test judges by the calls that reach the
    // application.
    std::ignore = root->decode(0.0, decoded);
    EXPECT_EQ(app.takeCalls(), "init; start; decode 0 0 one");
    // Of the three descriptors just 6 yields a child, and of its two streams just stream 3 runs,
    // as the decoded "one" shows.
    EXPECT_EQ(root->getChildren().size(), 1u);

    // Decoding up to 1 s reaches the second unit of the descriptor stream, due at 1000 ms, and
    // with it the application ends while the root stays open.
    std::ignore = root->decode(1.0, decoded);
    EXPECT_EQ(app.takeCalls(), "stop; close");
    EXPECT_EQ(log.count("Failed to create child MPEG-J media 4: "), 1u);
    EXPECT_EQ(log.count("Failed to create child MPEG-J media 5: 262175"), 1u);
    EXPECT_EQ(log.count("Failed to create child MPEG-J media for OD 6: 262177"), 1u);
}

} // namespace
