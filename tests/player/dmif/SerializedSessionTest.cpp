/*
 * Checks how DL_SerializedSession queues requests for an inner session and hands the answers back.
 * A request waits until processEvents() passes it to ScriptedSession, whose `respond` hook decides
 * when, on which thread and whether the reply calls the listener. The answers wait in turn until a
 * pump delivers them to the AnswerLog. init has to come first, because it stores the listener that
 * later replies use, while deinit is answered without a pump.
 */
#include "player/dmif/local/DL_ESChannel.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/Environment.h"
#include "tests/support/Process.h"
#include "tests/support/delivery/Delivery.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>

namespace {

/// Leaves the moment and the thread of each answer to `respond`, which by default answers at once.
class ScriptedSession final : public DL_Session {
public:
    using Reply = std::function<void()>;

    void init(DL_SessionListener& newListener, const UT_Properties*) override
    {
        // Stored before `respond` runs, since the default one answers inside this call.
        listener = &newListener;
        respond([this] { listener->onInitDone(kOk, {}); });
    }
    void openChannel(DL_Channel& c) override
    {
        // The reply may run after this call has returned, so the channel must outlive it.
        respond([this, &c] { listener->onChannelOpened(kOk, c); });
    }
    void closeChannel(DL_Channel& c) override
    {
        respond([this, &c] { listener->onChannelClosed(kOk, c); });
    }
    void setupChannel(DL_Channel& c, const DL_ChannelSetup& setup) override
    {
        info = setup.decoderSpecificInfo;
        respond([this, &c] { listener->onChannelSetup(kOk, c); });
    }
    void play(double start, double end, bool) override
    {
        // The answered start differs from the requested one: 2.0 comes back as 1.5, so a test can
        // tell the answer's range from the request's.
        respond([=, this] { listener->onPlayDone(kOk, start - 0.5, end); });
    }
    void pause() override
    {
        // A status other than kOk shows that the inner result is passed on.
        respond([this] { listener->onPauseDone(kSessionNotPlaying); });
    }
    void deinit() override
    {
        respond([this] { listener->onDeinitDone(kOk); });
    }

    void onReposition() override {}
    DL_Channel* getChannel(uint32_t) override { return nullptr; }
    DL_Channel* getChannelAt(size_t) override { return nullptr; }
    double getDuration() const override { return -1.0; }
    const std::string& getURL() const override { return m_url; }
    bool isLocal() const override { return false; }
    double getBufferTime() const override { return 0.0; }
    bool isPrebuffered() override { return true; }
    bool isFrozen(double*) override { return false; }
    std::unique_ptr<DL_Session> clone() const override { return nullptr; }

    std::function<void(Reply)> respond = [](const Reply& reply) { reply(); };
    DL_SessionListener* listener = nullptr;
    Bytes info;

private:
    std::string m_url;
};

// Members are destroyed in reverse order, so the session goes before the log, the channel and the
// inner session it refers to.
struct SerializedSession : testing::Test {
    ScriptedSession inner;
    DL_ESChannel channel;
    AnswerLog heard;
    DL_SerializedSession session{inner};
};

TEST_F(SerializedSession, OnePumpRunsEveryQueuedRequestInOrder)
{
    session.init(heard, nullptr);
    session.openChannel(channel);
    session.setupChannel(channel, {.decoderSpecificInfo = {1, 2, 3}});
    session.play(2.0, 7.0, true);
    session.pause();
    session.closeChannel(channel);
    EXPECT_EQ(inner.listener, nullptr) << "a request starts nothing";

    session.processEvents();
    ASSERT_EQ(heard.requests(), "init open setup play pause close");
    EXPECT_EQ(heard.answers[2].channel, &channel);
    EXPECT_EQ(heard.answers[3].start, 1.5);
    EXPECT_EQ(heard.answers[3].end, 7.0);
    EXPECT_EQ(heard.answers[4].result, kSessionNotPlaying);
    EXPECT_EQ(inner.info, (Bytes{1, 2, 3})) << "the caller's block was gone by then";

    // Reserved up front, so that growth of the log itself is not counted below.
    heard.answers.reserve(16);
    const AllocationCounter allocations;
    session.deinit();
    EXPECT_EQ(allocations.count(), 0U);
    EXPECT_EQ(heard.answers.back().request, "deinit");

    const LogCapture log;
    // A second deinit is only logged: the log stays at the six pumped answers and the first
    // deinit.
    session.deinit();
    EXPECT_TRUE(log.contains("Assert: m_deinitRequest"));
    EXPECT_EQ(heard.answers.size(), 7U);
}

TEST_F(SerializedSession, AnAnswerMaySendTheNextRequest)
{
    struct Eager : AnswerLog {
        void onInitDone(OS_Status result, std::span<const uint8_t> bytes) override
        {
            // Both calls come before init is logged. If the nested pump delivered the answer to
            // pause, the log would read "pause init"; the outer pump has to deliver it.
            session->pause();
            session->processEvents();
            AnswerLog::onInitDone(result, bytes);
        }
        DL_SerializedSession* session = nullptr;
    } eager;
    eager.session = &session;

    session.init(eager, nullptr);
    session.processEvents();
    EXPECT_EQ(eager.requests(), "init pause");
}

TEST_F(SerializedSession, AnswersFromAnotherThreadArriveInOrderAndOnlyInThePump)
{
    constexpr size_t kPlays = 300;
    std::vector<std::jthread> threads;
    std::atomic<int> running = 0;
    inner.respond = [&](const ScriptedSession::Reply& reply) {
        // More than one here would mean that a request started before the previous one was
        // answered.
        EXPECT_EQ(++running, 1);
        threads.emplace_back([&running, reply] {
            // Lowered before the reply, because once that arrives the pump may start the next
            // request and raise the count again.
            --running;
            reply();
        });
    };

    session.init(heard, nullptr);
    // Each play ends at its own number, so an answer's end is also its expected place in the log;
    // init takes place 0.
    for (size_t i = 1; i <= kPlays; ++i)
        session.play(0.0, static_cast<double>(i), true);
    ASSERT_TRUE(waitUntil([&] {
        for (int spin = 0; spin < 10'000; ++spin)
            session.processEvents();
        // 300 plays and the init make 301 answers.
        return heard.answers.size() > kPlays;
    }));
    threads.clear();

    for (size_t i = 0; i <= kPlays; ++i) {
        ASSERT_EQ(heard.answers[i].end, static_cast<double>(i));
        ASSERT_EQ(heard.answers[i].thread, std::this_thread::get_id());
    }
}

TEST_F(SerializedSession, DropsAnAnswerThatNoRequestAwaits)
{
    session.init(heard, nullptr);
    session.processEvents();
    ScriptedSession::Reply held;
    inner.respond = [&](const ScriptedSession::Reply& reply) { held = reply; };
    session.openChannel(channel);
    session.processEvents();

    const LogCapture log;
    DL_ESChannel other;
    // Neither answer fits the waiting open: the first is of another kind, the second names another
    // channel.
    inner.listener->onChannelSetup(kOk, channel);
    inner.listener->onChannelOpened(kOk, other);
    // The first call answers the open. The second finds nothing waiting, even though no pump has
    // delivered the first yet, and is the third assert.
    held();
    held();
    session.processEvents();
    EXPECT_EQ(log.count("Assert: 0"), 3U);
    EXPECT_EQ(heard.requests(), "init open");
}

TEST_F(SerializedSession, ARequestThatRunsOutOfMemoryIsStillAnswered)
{
    // Throws out of the inner call itself. The pump must turn that into an answer and still go on
    // to the pause.
    inner.respond = [](const ScriptedSession::Reply&) { throw std::bad_alloc(); };
    session.init(heard, nullptr);
    session.pause();
    session.processEvents();
    ASSERT_EQ(heard.requests(), "init pause");
    EXPECT_EQ(heard.answers[0].result, kOutOfMemory);
}

TEST_F(SerializedSession, WarnsOfWhatIsStillWaitingWhenDestroyed)
{
    const LogCapture log;
    inner.respond = [](const ScriptedSession::Reply&) {};
    {
        DL_SerializedSession doomed(inner);
        doomed.init(heard, nullptr);
        doomed.pause();
        doomed.pause();
        doomed.processEvents();
        // The pump started init and left both pauses queued behind it. This answer comes after the
        // last pump, so it is still undelivered when the scope ends: two requests and one
        // response.
        inner.listener->onInitDone(kOk, {});
    }
    EXPECT_TRUE(log.contains("Media event queue destroyed with waiting 2 requests"));
    EXPECT_TRUE(log.contains("Media event queue destroyed with waiting 1 responses"));
    EXPECT_EQ(heard.requests(), "");
}

} // namespace
