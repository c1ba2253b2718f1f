#include "player/renderer/QTSound/RE_QTStreamingSoundChannel.h"

#include "general/os/OS_Config.h"
#include "general/os/OS_Debug.h"
#include "general/util/UT_Numbers.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace {

constexpr size_t kBlocksPerBuffer = 6;
/// A block can be stretched to twice its length and then doubled.
constexpr size_t kMostGrowth = 4;

/// Beyond this drift, whole blocks are dropped or repeated, unless it is so large that it must be a seek.
constexpr double kOutOfStepSeconds = 0.2;
constexpr double kSeekBlocks = 150;
/// The share of the late blocks that one fill drops.
constexpr double kCatchUpShare = 0.25;

} // namespace

RE_QTStreamingSoundChannel::RE_QTStreamingSoundChannel(RE_SoundRenderer& owner)
    : RE_QTSoundChannel(owner), m_latency(static_cast<float>(OS_getConfigDouble("qtsound.latency", 0)))
{
    OS_LOG_WARNING("qtsound", "Latency set to %g ms", m_latency);
    std::unique_ptr<PL_SMChannel> device;
    if (PL_SMChannel::open(onBufferPlayed, device) == PL_SMResult::kOk)
        m_device = std::move(device);
}

RE_QTStreamingSoundChannel::~RE_QTStreamingSoundChannel()
{
    // Before the buffers go, which its callbacks name.
    m_device.reset();
}

void RE_QTStreamingSoundChannel::onBufferPlayed(const PL_SMCommand& command)
{
    static_cast<Buffer*>(command.data)->free.store(true, std::memory_order_release);
}

size_t RE_QTStreamingSoundChannel::capacity() const
{
    return kBlocksPerBuffer * m_format.blockBytes();
}

OS_Status RE_QTStreamingSoundChannel::open(RE_AudioStream& stream)
{
    OS_TRY(readFormat(stream));
    return OS_guarded([&] {
        m_block.resize(m_format.blockBytes());
        m_pending.clear();
        m_pending.reserve(capacity() + kMostGrowth * m_block.size());
        m_stretcher.init(m_format.channels, m_format.bytesPerSample, m_format.rate);
        m_stretcher.setBounds(RE_SoundLead::kStretchFrom, RE_SoundLead::kStretchTo);
        m_stretcher.setMostChange(RE_SoundLead::kMostStretch);
        m_lastQueued = nullptr;
        m_stream = &stream;
        m_blockHeld = false;
        m_streamEnd.reset();
        return kOk;
    });
}

OS_Status RE_QTStreamingSoundChannel::start(double /*time*/)
{
    m_playing = true;
    // The next block is lined up with the clock again.
    m_streamEnd.reset();
    m_pace.restart();
    sendGains();
    return kOk;
}

OS_Status RE_QTStreamingSoundChannel::stop()
{
    m_playing = false;
    sendQuiet();
    return kOk;
}

OS_Status RE_QTStreamingSoundChannel::update(double /*time*/)
{
    if (!m_playing || !m_stream || !m_device)
        return kOk;
    // The device plays on while the clock stands still, which says nothing of its pace.
    const double time = m_stream->getTime();
    if (time == m_lastTime)
        m_pace.restart();
    else
        m_pace.played(time, m_queuedAfterUpdate - m_device->secondsQueued());
    m_lastTime = time;

    for (Buffer& buffer : m_buffers) {
        if (!buffer.free.exchange(false, std::memory_order_acquire))
            continue;
        refill(buffer);
        m_device->queue({.kind = PL_SMCommand::Kind::kCallback, .data = &buffer});
    }
    m_queuedAfterUpdate = m_device->secondsQueued();
    return kOk;
}

void RE_QTStreamingSoundChannel::refill(Buffer& buffer)
{
    // Positive when the sound is late: the buffer queued last ends when the device has played what it holds.
    const double time = m_stream->getTime();
    const double queued = m_device->secondsQueued() / m_pace.pace();
    const double drift =
        (m_lastQueued && m_lastQueued->expectedEnd ? time + queued - *m_lastQueued->expectedEnd : 0)
        + m_latency * 0.001;
    const double blocks = drift / m_format.blockDuration();
    if (drift > kOutOfStepSeconds && blocks < kSeekBlocks && !m_blockHeld) {
        double timeStamp = 0;
        for (int dropped = 0; dropped < kCatchUpShare * blocks; ++dropped)
            std::ignore = m_stream->read(m_block, m_stream->getTime(), timeStamp);
    }

    // The buffer is heard after those queued before it.
    buffer.expectedEnd =
        gatherBlocks(drift, drift < -kOutOfStepSeconds && blocks > -kSeekBlocks, time + queued);
    m_lastQueued = &buffer;
    queueSamples(std::span(m_pending).first(capacity()));
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<ptrdiff_t>(capacity()));
}

/// Reads until more than a buffer is pending, or pads it with silence. A block that does not follow on from
/// the one before waits behind silence until it is due, when the pending samples begin to be heard at the
/// stream time `heardAt`; into a later fill when this one has no room for all of that. Returns the stream
/// time at which the buffer's end is heard, by the last block read: what the buffer has no room for waits for
/// the next, and silence after it is a gap in the stream.
std::optional<double> RE_QTStreamingSoundChannel::gatherBlocks(double drift, bool doubleFirstBlock,
                                                               double heardAt)
{
    const uint8_t silence = getDeviceFormat().silence();
    std::optional<double> end;
    size_t endBytes = 0;
    size_t length = m_block.size();
    while (m_pending.size() <= capacity()) {
        if (!m_blockHeld && !readBlock()) {
            m_pending.resize(std::max(capacity(), m_pending.size() + length), silence);
            break;
        }
        if (!m_follows) {
            const double pace = m_pace.pace();
            const size_t lead = RE_SoundLead::bytesBefore(
                m_format, m_timeStamp,
                heardAt + m_format.seconds(static_cast<double>(m_pending.size())) / pace, pace);
            const size_t padding = std::min(lead, capacity() - m_pending.size());
            m_pending.resize(m_pending.size() + padding, silence);
            m_blockHeld = padding < lead;
            if (m_blockHeld)
                break;
            m_follows = true;
        }
        length = appendBlock(drift, std::exchange(doubleFirstBlock, false));
        // However the stretcher changed it, the block ends at its own duration in the stream.
        end = m_timeStamp + m_format.blockDuration();
        endBytes = m_pending.size();
    }
    if (end)
        *end += m_format.seconds(static_cast<double>(capacity()) - static_cast<double>(endBytes));
    return end;
}

bool RE_QTStreamingSoundChannel::readBlock()
{
    if (m_stream->read(m_block, m_stream->getTime(), m_timeStamp) != kOk)
        return false;
    m_follows = m_streamEnd && std::abs(m_timeStamp - *m_streamEnd) <= RE_SoundLead::kToleratedSeconds;
    m_streamEnd = m_timeStamp + m_format.blockDuration();
    return true;
}

/// Adds m_block to the pending samples, stretched against the drift, and returns the bytes added.
size_t RE_QTStreamingSoundChannel::appendBlock(double& drift, bool twice)
{
    const size_t begin = m_pending.size();
    m_pending.resize(begin + kMostGrowth * m_block.size());
    const std::span<uint8_t> room = std::span(m_pending).subspan(begin);

    const auto blockBytes = static_cast<double>(m_block.size());
    size_t length = m_block.size();
    if (drift != 0)
        length = m_stretcher.stretch(m_block, room, UT_saturate<int32_t>(blockBytes - m_format.bytes(drift)));
    else
        std::ranges::copy(m_block, room.begin());
    // The block takes so long to be heard, and stands for a block of the stream.
    drift += m_format.seconds(static_cast<double>(length)) / m_pace.pace() - m_format.blockDuration();

    if (twice && OS_ASSERT_TEXT(2 * length <= room.size(), "nbBytesFilled * 2 <= stretchedBufferSize")) {
        std::ranges::copy(room.first(length), room.subspan(length).begin());
        drift -= m_format.seconds(static_cast<double>(length));
        length *= 2;
    }
    m_pending.resize(begin + length);
    return length;
}
