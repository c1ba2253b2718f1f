/*
 * Drives an RTSP session and its media streams from a test's thread, and collects the answers that
 * come back through the listener callbacks. Requests go to the session under the dispatcher's
 * lock, and each callback queues a status that answer() takes in order of arrival. A test opens a
 * URL and takes the answer, which also brings the description, before it sets up streams from that
 * and plays.
 */
#include "tests/player/dmif/net/ProtocolClient.h"

#include "player/dmif/rtp/DL_UDPChannel.h"
#include "player/dmif/rtsp/DL_RTSPInterleavedChannel.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

namespace {

const DL_SDPRtpMap& mapOf(const DL_SDPMediaDescription& media)
{
    for (const char* encoding : {"X-MP4-ES", "mpeg4-generic", "mp4v-es"}) {
        if (const DL_SDPRtpMap* map = media.findRtpMap(encoding))
            return *map;
    }
    throw std::runtime_error("the medium has no known payload format");
}

} // namespace

TestDispatcher::TestDispatcher()
{
    EXPECT_EQ(dispatcher.start(), kOk);
}

void TestDispatcher::skipAhead(uint32_t milliseconds)
{
    clock.skipped += milliseconds;
    // The object's own timer, due at once and never renewed, serves as a marker: when it is no
    // longer scheduled, the dispatcher has worked with the new time.
    dispatcher.schedule(0.0f, *this);
    EXPECT_TRUE(waitUntil([this] { return !dispatcher.isScheduled(*this); }));
}

TestStream::TestStream(TestDispatcher& io, const DL_SDPMediaDescription& media)
    : io(io), chain(io.clock, mapOf(media))
{}

TestStream::~TestStream()
{
    io.locked([this] { transport.reset(); });
}

void TestStream::useUDP(const DL_SDPMediaDescription& media, const UT_Properties* properties)
{
    auto udp = std::make_unique<DL_UDPChannel>();
    EXPECT_EQ(io.locked([&] { return udp->Preinit(&chain.rtp, &io.dispatcher, &media, properties); }), kOk);
    transport = std::move(udp);
}

std::vector<ReceivedUnit> TestStream::takeUnits(size_t count)
{
    std::vector<ReceivedUnit> units;
    const auto hasEnough = [&] {
        // As a channel with a second of buffer time has them.
        const auto dueTime = [this] {
            // The clock rate is one second in ticks: at 90000, a media time of 270000 makes units
            // up to 180000 due.
            return chain.timeMapper.toMediaTime(io.clock.now()) - chain.rtp.getClockRate();
        };
        for (ReceivedUnit& unit : io.locked([&] { return chain.takeUnits(dueTime()); }))
            units.push_back(std::move(unit));
        return units.size() >= count;
    };
    EXPECT_TRUE(waitUntil(hasEnough, std::chrono::seconds(30))) << "only " << units.size() << " units";
    return units;
}

DL_ChannelStatistics TestStream::statistics()
{
    std::scoped_lock guard(io.dispatcher);
    DL_ChannelStatistics statistics;
    transport->getStatistics(statistics);
    chain.rtp.getStatistics(statistics);
    return statistics;
}

ProtocolClient::ProtocolClient(const std::string& protocol, UT_Properties properties)
    : m_usesUDP(protocol == "udp")
{
    properties.setString("network.protocol", protocol);
    // The base is private, so the conversion has to happen here and not inside emplace.
    DL_NetSessionListener& listener = *this;
    session.emplace(io.dispatcher, io.clock, listener, properties, 5.0);
}

ProtocolClient::~ProtocolClient()
{
    // The session goes first, since the streams whose transports it was given are destroyed only
    // after this body.
    io.locked([this] { session.reset(); });
}

void ProtocolClient::open(const std::string& url)
{
    io.locked([&] { session->Open(url); });
}

TestStream& ProtocolClient::setUp(size_t mediaIndex)
{
    std::scoped_lock guard(io.dispatcher);
    if (!description || !description->getMedia(mediaIndex))
        throw std::runtime_error("there is no such medium");
    const DL_SDPMediaDescription& media = *description->getMedia(mediaIndex);
    // A deque leaves its elements in place when it grows, so references returned earlier stay
    // valid.
    TestStream& stream = m_streams.emplace_back(io, media);
    if (m_usesUDP)
        stream.useUDP(media);
    else
        stream.transport = std::make_unique<DL_RTSPInterleavedChannel>(stream.chain.rtp, *session, media);
    session->Setup(*stream.transport);
    return stream;
}

void ProtocolClient::play(double start, double end, bool newPosition)
{
    io.locked([&] { session->Play(start, end, newPosition); });
}

void ProtocolClient::request(void (DL_RTSPSession::*call)())
{
    io.locked([&] { (*session.*call)(); });
}

OS_Status ProtocolClient::answer()
{
    if (!waitUntil([this] { return hasAnswer(); }))
        throw std::runtime_error("the session did not answer");
    std::scoped_lock guard(io.dispatcher);
    const OS_Status status = m_answers.front();
    m_answers.pop_front();
    return status;
}

bool ProtocolClient::hasAnswer()
{
    return io.locked([this] { return !m_answers.empty(); });
}

void ProtocolClient::OnOpenDone(OS_Status status, const DL_SDPSessionDescription* opened,
                                std::span<const uint8_t> bytes)
{
    // No lock is taken here, though hasAnswer() reads under it, so the caller has to hold it.
    description = opened;
    iod.assign(bytes.begin(), bytes.end());
    m_answers.push_back(status);
}

void ProtocolClient::OnPlayDone(OS_Status status, double start, double end)
{
    playedRange = {start, end};
    m_answers.push_back(status);
}
