#pragma once

#include "general/util/UT_Properties.h"
#include "player/dmif/streaming/DL_NetworkSession.h"
#include "tests/support/Environment.h"
#include "tests/support/Process.h"
#include "tests/support/delivery/Delivery.h"
#include "tests/support/net/ReceiveChain.h"
#include "tests/support/net/StreamClip.h"

#include <gtest/gtest.h>
#include <mutex>

/// A session whose requests return at once, so that the test can play the server before it takes the answer.
class SessionRig : private AnswerLog {
public:
    /// A network session on a clock that the test moves.
    void open(DL_Source source);
    /// The same for an SDP text that is given as the host's data.
    OS_Status openSDP(std::string_view text);
    void open(std::unique_ptr<DL_Session> session);
    void initAgain() { m_session->init(*this, &properties); }
    void destroy() { m_session.reset(); }

    /// Waits for the answer to the last request; throws when none comes.
    Answer answer();
    OS_Status result() { return answer().result; }
    [[nodiscard]] bool hasAnswer();

    /// Throws when there is no such channel.
    DL_Channel& channel(uint32_t esId);
    DL_Session* operator->() { return m_session.get(); }
    DL_Session& operator*() { return *m_session; }

    using AnswerLog::iod;
    LogCapture log;
    UT_Properties properties;
    ManualSessionClock* clock = nullptr;

private:
    void record(const Answer& answer) override;

    std::mutex m_mutex;
    size_t m_taken = 0;
    Bytes m_text;
    std::unique_ptr<DL_Session> m_session;
};

/// What the media layer says of a continuous stream.
[[nodiscard]] DL_ChannelSetup continuousStream(float bufferTime = 1.0f, uint32_t maxBitrate = 4'000'000);

/// The port on which a UDP channel listens.
[[nodiscard]] uint32_t localPortOf(const DL_Channel& channel);

/// Pulls until there are that many units, or nothing has come for a long time.
[[nodiscard]] std::vector<Unit> awaitUnits(DL_Channel& channel, size_t count);

/// Whether the units are all samples but the last, in bytes, key flags and evenly spaced times.
[[nodiscard]] testing::AssertionResult
areSamples(const std::vector<Unit>& units, const std::vector<StreamClip::Sample>& samples, int64_t duration);

/// The "mpeg4-iod" line of a descriptor that does not decode, for tests that stay below the media layer.
inline constexpr const char* kOpaqueIOD = "a=mpeg4-iod:\"data:application/mpeg4-iod;base64,AgEA\"\r\n";
