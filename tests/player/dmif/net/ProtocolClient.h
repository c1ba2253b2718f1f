#pragma once

#include "general/util/UT_Properties.h"
#include "player/dmif/net/DL_SDPSessionDescription.h"
#include "player/dmif/net/DL_Win32IODispatcher.h"
#include "player/dmif/rtsp/DL_RTSPSession.h"
#include "tests/support/net/ReceiveChain.h"

#include <deque>

/// A running dispatcher whose clock follows real time but can skip ahead.
class TestDispatcher final : private DL_TimerHandler {
public:
    TestDispatcher();

    /// Returns once the timers that became due have run.
    void skipAhead(uint32_t milliseconds);

    /// Runs something under the lock.
    auto locked(const auto& work)
    {
        std::scoped_lock guard(dispatcher);
        return work();
    }

    struct Clock final : DL_SystemClock {
        [[nodiscard]] uint32_t now() const override { return DL_SystemClock::now() + skipped; }
        std::atomic<uint32_t> skipped = 0;
    } clock;
    DL_Win32IODispatcher dispatcher{clock};

private:
    std::optional<float> onTimer(uint32_t /*now*/) override { return std::nullopt; }
};

/// One medium of a description, with its transport.
struct TestStream {
    TestStream(TestDispatcher& io, const DL_SDPMediaDescription& media);
    ~TestStream();

    /// Makes the transport a UDP one.
    void useUDP(const DL_SDPMediaDescription& media, const UT_Properties* properties = nullptr);

    /// Waits until the stream has delivered that many units since the last call, and returns all it has.
    std::vector<ReceivedUnit> takeUnits(size_t count);
    [[nodiscard]] DL_ChannelStatistics statistics();

    TestDispatcher& io;
    ReceiveChain chain;
    std::unique_ptr<DL_RTPTransport> transport;
};

/// An RTSP session whose requests return at once and whose answers the test then waits for.
class ProtocolClient final : private DL_NetSessionListener {
public:
    /// "udp", "tcp" or "http".
    explicit ProtocolClient(const std::string& protocol = "tcp", UT_Properties properties = {});
    ~ProtocolClient() override;

    void open(const std::string& url);
    /// Makes the stream of a medium of the description, and asks for its setup.
    TestStream& setUp(size_t mediaIndex);
    void play(double start = 0.0, double end = -1.0, bool newPosition = true);
    void request(void (DL_RTSPSession::*call)());

    /// Waits for the next answer.
    OS_Status answer();
    [[nodiscard]] bool hasAnswer();

    TestDispatcher io;
    std::optional<DL_RTSPSession> session;

    // From the answers
    const DL_SDPSessionDescription* description = nullptr;
    Bytes iod;
    std::pair<double, double> playedRange;

private:
    void OnOpenDone(OS_Status status, const DL_SDPSessionDescription* opened,
                    std::span<const uint8_t> bytes) override;
    void OnSetupDone(OS_Status status, DL_RTPTransport& /*transport*/) override
    {
        m_answers.push_back(status);
    }
    void OnPlayDone(OS_Status status, double start, double end) override;
    void OnPauseDone(OS_Status status) override { m_answers.push_back(status); }
    void OnTeardownDone(OS_Status status) override { m_answers.push_back(status); }

    bool m_usesUDP;
    std::deque<OS_Status> m_answers;
    std::deque<TestStream> m_streams;
};
