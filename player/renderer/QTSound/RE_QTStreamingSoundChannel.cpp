#include "player/renderer/QTSound/RE_QTStreamingSoundChannel.h"

#include "player/renderer/RE_SoundRenderer.h"

#include "general/os/OS_Config.h"
#include "general/os/OS_Debug.h"
#include "general/util/UT_Numbers.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace {

constexpr size_t kBlocksPerBuffer = 6;
/// A block can be stretched to twice its length.
constexpr size_t kMostGrowth = 2;

} // namespace

RE_QTStreamingSoundChannel::RE_QTStreamingSoundChannel(RE_SoundRenderer& owner)
    : RE_QTSoundChannel(owner), m_latency(static_cast<float>(OS_getConfigDouble("qtsound.latency", 0)))
{
    OS_LOG_TRACE("qtsound", "Latency set to %g ms", m_latency);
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
        m_pendingPieces.clear();
        m_queuedPieces = {};
        m_stretcher.init(m_format.channels, m_format.bytesPerSample, m_format.rate);
        m_stretcher.setBounds(RE_SoundLead::kStretchFrom, RE_SoundLead::kStretchTo);
        m_stretcher.setMostChange(RE_SoundLead::kMostStretch);
        m_stream = &stream;
        m_blockHeld = false;
        m_ended = false;
        m_streamEnd.reset();
        return kOk;
    });
}

OS_Status RE_QTStreamingSoundChannel::start(double /*time*/)
{
    m_playing = true;
    m_resume.expect();
    // The next block is lined up with the clock again.
    m_streamEnd.reset();
    m_pace.restart();
    sendGains();
    return kOk;
}

OS_Status RE_QTStreamingSoundChannel::stop()
{
    if (!std::exchange(m_playing, false))
        return kOk;
    if (!m_device || !m_stream) {
        sendQuiet();
        return kOk;
    }
    const double clock = m_stream->getTime();
    // Where the device stands as it stops: what it plays while it is asked is heard, and is not to be heard
    // again after a resume.
    const double heardUntil = playedUntil(m_device->quietAndFlush(), clock);
    // Taken back with their callbacks, the buffers are free.
    for (Buffer& buffer : m_buffers)
        buffer.free.store(true, std::memory_order_release);
    m_pending.clear();
    m_pendingPieces.clear();
    m_queuedPieces = {};
    m_blockHeld = false;
    // A channel stopped before it went on with a resumed sound leaves where that stood.
    if (!m_resume.mayGoOn())
        getOwner().stoppedSounds().stop(m_stream->getName(), clock, heardUntil);
    return kOk;
}

OS_Status RE_QTStreamingSoundChannel::update(double /*time*/)
{
    if (!m_playing || !m_stream || !m_device)
        return kOk;
    // The device plays on while the clock stands still, which says nothing of its pace.
    m_resume.settle(getOwner().stoppedSounds(), *m_stream);
    const double time = m_stream->getTime();
    if (m_resume.follow(time))
        getOwner().stoppedSounds().forget(m_stream->getName());
    // Nor does a device that has run out of sound at the end of the stream.
    if (time == m_lastTime || m_ended)
        m_pace.restart();
    else
        m_pace.played(time, m_queuedAfterUpdate - m_device->secondsQueued());
    m_lastTime = time;

    for (Buffer& buffer : m_buffers) {
        if (!buffer.free.exchange(false, std::memory_order_acquire))
            continue;
        if (!refill()) {
            buffer.free.store(true, std::memory_order_relaxed);
            break;
        }
        m_device->queue({.kind = PL_SMCommand::Kind::kCallback, .data = &buffer});
    }
    m_queuedAfterUpdate = m_device->secondsQueued();
    return kOk;
}

/// Queues the next buffer, unless the stream has ended and left nothing to queue.
bool RE_QTStreamingSoundChannel::refill()
{
    // The buffer is heard after those queued before it, and the device's latency after that.
    const double heardAt =
        m_stream->getTime() + m_device->secondsQueued() / m_pace.pace() + m_latency * 0.001;
    gatherBlocks(heardAt);
    const size_t length = std::min(capacity(), m_pending.size());
    if (length == 0)
        return false;
    noteQueued(length);
    queueSamples(std::span(m_pending).first(length));
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<ptrdiff_t>(length));
    return true;
}

/// Notes what stream time each piece of the `length` pending bytes about to be queued plays.
void RE_QTStreamingSoundChannel::noteQueued(size_t length)
{
    while (length > 0 && !m_pendingPieces.empty()) {
        Piece& first = m_pendingPieces.front();
        Piece taken = first;
        if (first.bytes > length) {
            // The rest of the piece goes with the next buffer.
            taken.bytes = length;
            taken.end =
                first.begin
                + (first.end - first.begin) * static_cast<double>(length) / static_cast<double>(first.bytes);
            first = {first.bytes - length, taken.end, first.end};
        } else {
            m_pendingPieces.erase(m_pendingPieces.begin());
        }
        length -= taken.bytes;
        std::rotate(m_queuedPieces.begin(), m_queuedPieces.begin() + 1, m_queuedPieces.end());
        m_queuedPieces.back() = taken;
    }
}

/// Samples added to the pending ones, which play the stream from `begin` to `end`.
void RE_QTStreamingSoundChannel::notePending(size_t bytes, double begin, double end)
{
    if (bytes > 0)
        m_pendingPieces.push_back({bytes, begin, end});
}

/// The stream time up to which the device has played, `unplayed` seconds before the end of its queue.
double RE_QTStreamingSoundChannel::playedUntil(double unplayed, double clock) const
{
    for (auto piece = m_queuedPieces.rbegin(); piece != m_queuedPieces.rend() && piece->bytes > 0; ++piece) {
        const double seconds = m_format.seconds(static_cast<double>(piece->bytes));
        if (unplayed <= seconds)
            return piece->end - (piece->end - piece->begin) * unplayed / seconds;
        unplayed -= seconds;
    }
    return clock;
}

/// Reads until more than a buffer is pending, or pads it with silence, when the pending samples begin to be
/// heard at the stream time `heardAt`. Each block is held against when it will be heard, by the rule of
/// RE_SoundLead: one that would be early, or that does not follow on from the one before, waits behind
/// silence until it is due, into a later fill when this one has no room for all of that; of one that would be
/// late, the late part is cut; the stretcher brings the rest to its time.
void RE_QTStreamingSoundChannel::gatherBlocks(double heardAt)
{
    const uint8_t silence = getDeviceFormat().silence();
    const double pace = m_pace.pace();
    const auto heardAfterPending = [&] {
        return heardAt + m_format.seconds(static_cast<double>(m_pending.size())) / pace;
    };
    while (m_pending.size() <= capacity()) {
        if (!m_blockHeld && !readBlock()) {
            // Past the end, silence would only delay what comes next: a loop that begins again, which is to
            // follow on from the end.
            if (!m_ended) {
                const size_t before = m_pending.size();
                const double end = m_streamEnd.value_or(m_stream->getTime());
                m_pending.resize(std::max(capacity(), m_pending.size() + m_block.size()), silence);
                notePending(m_pending.size() - before, end, end);
            }
            break;
        }
        if (!m_follows || m_timeStamp - heardAfterPending() > RE_SoundLead::kToleratedSeconds) {
            const size_t lead = RE_SoundLead::bytesBefore(m_format, m_timeStamp, heardAfterPending(), pace);
            const size_t padding = std::min(lead, capacity() - std::min(capacity(), m_pending.size()));
            m_pending.resize(m_pending.size() + padding, silence);
            // Nothing of the block is heard before the silence ends.
            notePending(padding, m_timeStamp, m_timeStamp);
            m_blockHeld = padding < lead;
            if (m_blockHeld)
                break;
        }
        m_blockHeld = false;
        m_follows = true;
        appendBlock(heardAfterPending());
    }
}

double RE_QTStreamingSoundChannel::secondsToEnd()
{
    if (!m_playing || !m_ended || !m_device)
        return 0;
    if (!m_pending.empty()) {
        noteQueued(m_pending.size());
        queueSamples(m_pending);
        m_pending.clear();
    }
    return m_device->secondsQueued();
}

bool RE_QTStreamingSoundChannel::readBlock()
{
    m_block.resize(m_format.blockBytes());
    const double time = std::max(m_stream->getTime(), m_resume.from().value_or(0));
    OS_Status status = m_stream->read(m_block, time, m_timeStamp);
    // A resume goes on from the block that holds its point.
    while (status == kOk && m_resume.from() && m_timeStamp + m_format.blockDuration() <= *m_resume.from())
        status = m_stream->read(m_block, time, m_timeStamp);
    m_ended = status == kEndOfStream;
    if (status != kOk)
        return false;
    m_follows = m_streamEnd && std::abs(m_timeStamp - *m_streamEnd) <= RE_SoundLead::kToleratedSeconds;
    m_streamEnd = m_timeStamp + m_format.blockDuration();
    // What a resume finds heard already is not heard again.
    const size_t heard = std::min(m_block.size(), m_resume.bytesHeard(m_format, m_timeStamp));
    m_block.erase(m_block.begin(), m_block.begin() + static_cast<ptrdiff_t>(heard));
    m_timeStamp += m_format.seconds(static_cast<double>(heard));
    m_resume.take();
    return true;
}

/// Adds what is on time of m_block, heard from the stream time `heardAt`, to the pending samples, stretched
/// towards its time.
void RE_QTStreamingSoundChannel::appendBlock(double heardAt)
{
    const size_t cut = std::min(m_block.size(), RE_SoundLead::bytesLate(m_format, m_timeStamp, heardAt));
    const std::span<const uint8_t> block = std::span<const uint8_t>(m_block).subspan(cut);
    if (block.empty())
        return;
    const double lateness = heardAt - (m_timeStamp + m_format.seconds(static_cast<double>(cut)));

    const size_t begin = m_pending.size();
    m_pending.resize(begin + kMostGrowth * m_block.size());
    const std::span<uint8_t> room = std::span(m_pending).subspan(begin);
    size_t length = block.size();
    if (lateness != 0)
        length = m_stretcher.stretch(
            block, room, UT_saturate<int32_t>(static_cast<double>(block.size()) - m_format.bytes(lateness)));
    else
        std::ranges::copy(block, room.begin());
    m_pending.resize(begin + length);
    notePending(length, m_timeStamp + m_format.seconds(static_cast<double>(cut)),
                m_timeStamp + m_format.seconds(static_cast<double>(m_block.size())));
}
