#include "player/renderer/DirectSound/RE_DDStreamingSoundChannel.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Status.h"
#include "general/util/UT_Numbers.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace {

constexpr size_t kBufferBlocks = 60;
constexpr size_t kBlocksPerUpdate = 10;
/// An update's last block can be stretched to twice its length.
constexpr size_t kOutputBlocks = kBlocksPerUpdate + 2;
constexpr double kMostBlocksAhead = 16;

constexpr float kPollSeconds = 0.01f;

constexpr double kSeekBackSeconds = 0.4;
constexpr double kSeekForwardBlocks = 20;

} // namespace

size_t RE_DDStreamingSoundChannel::blocksToHold() const
{
    return kBufferBlocks;
}

OS_Status RE_DDStreamingSoundChannel::open(RE_AudioStream& stream)
{
    std::ignore = stop();
    m_fillPosition = 0;
    m_endMarker.reset();
    m_blockHeld = false;
    m_ended = false;
    m_streamEnd.reset();
    OS_TRY(openBuffer(stream, PL_DSBufferDescription::kExactPosition));
    m_stretcher.init(m_format.channels, m_format.bytesPerSample, m_format.rate);
    m_stretcher.setBounds(RE_SoundLead::kStretchFrom, RE_SoundLead::kStretchTo);
    m_stretcher.setMostChange(RE_SoundLead::kMostStretch);
    return kOk;
}

OS_Status RE_DDStreamingSoundChannel::start(double /*time*/)
{
    if (!m_buffer)
        return kInternalError;
    if (!m_blockHeld)
        m_block.resize(m_format.blockBytes());
    m_output.resize(kOutputBlocks * m_format.blockBytes());
    m_playing = true;
    m_resume.expect();
    m_resuming = true;
    {
        // What was queued before is silence now, and the next block is lined up with the clock again. An end
        // of the stream read before the stop went with it: the device has that sound still to play.
        const std::scoped_lock lock(m_mutex);
        PL_DSBuffer::Cursors cursors;
        if (!m_wiped && m_buffer->getCurrentPosition(cursors) == PL_DSResult::kOk)
            m_heardBeforeWipe = heardAt(cursors.play);
        m_wiped = true;
        m_endMarker.reset();
    }
    m_ended = false;
    OS_TRY(RE_toStatus(check(m_buffer->play(true), "Cannot play Secondary buffer")));
    if (m_poller)
        return kOk;

    m_lastPoll = {};
    m_poller = OS_threadCreate([this] {
        do
            poll();
        while (OS_conditionTimedWait(m_endOfPolling, kPollSeconds) == OS_WaitResult::kTimedOut);
    });
    if (!m_poller) {
        OS_LOG_ERROR(m_logCategory, "Unable to create the polling thread!");
        return kInternalError;
    }
    return kOk;
}

OS_Status RE_DDStreamingSoundChannel::stop()
{
    if (!std::exchange(m_playing, false))
        return kOk;
    stopPolling();
    // The device plays on unmuted up to the stop, so that all it has played was heard, and a resume goes
    // on from its cursor.
    const PL_DSResult result = stopBuffer();
    mute();
    notePlayedUntil();
    fillWithSilence();
    // A block held back for its moment is the stream's, and is heard after the next start unless that
    // resumes the sound from where the device stopped.
    if (!m_blockHeld)
        m_block = std::vector<uint8_t>();
    m_output = std::vector<uint8_t>();
    return RE_toStatus(result);
}

/// Where the stopped device has come to in the stream, by what it has still to play of the data written last.
void RE_DDStreamingSoundChannel::notePlayedUntil()
{
    // A channel stopped before it went on with a resumed sound leaves where that stood.
    if (!m_stream || m_resume.mayGoOn())
        return;
    const double clock = m_stream->getTime();
    std::optional<double> heardUntil;
    PL_DSBuffer::Cursors cursors;
    if (m_buffer->getCurrentPosition(cursors) == PL_DSResult::kOk) {
        const std::scoped_lock lock(m_mutex);
        // A buffer wiped since the last update, by the polling thread or by the start after a stop, has
        // played silence since.
        heardUntil = m_wiped ? m_heardBeforeWipe : heardAt(cursors.play);
    }
    getOwner().stoppedSounds().stop(m_stream->getName(), clock, heardUntil.value_or(clock));
}

/// The stream time up to which a device whose play cursor stands at `cursor` has heard the pieces written,
/// by what it has still to play of them; none when nothing was written since the queue started afresh.
/// Under the mutex.
std::optional<double> RE_DDStreamingSoundChannel::heardAt(size_t cursor) const
{
    if (m_written.back().bytes == 0)
        return std::nullopt;
    size_t unplayed = (m_bufferBytes + m_fillPosition - cursor) % m_bufferBytes;
    for (auto piece = m_written.rbegin(); piece != m_written.rend() && piece->bytes > 0; ++piece) {
        if (unplayed <= piece->bytes) {
            return piece->end
                   - (piece->end - piece->begin) * static_cast<double>(unplayed)
                         / static_cast<double>(piece->bytes);
        }
        unplayed -= piece->bytes;
    }
    // More than was written: a device that has played it all, while the host was held back or the media's
    // clock stood, has heard it to its end however far ahead of the clock that lay, and its cursor has gone
    // on into the silence after it, nearly a lap behind the fill position.
    return m_written.back().end;
}

void RE_DDStreamingSoundChannel::stopPolling()
{
    if (!m_poller)
        return;
    OS_conditionSignal(m_endOfPolling);
    OS_threadJoin(m_poller);
}

/// Lasts until an update next writes.
void RE_DDStreamingSoundChannel::mute()
{
    std::ignore = m_buffer->setVolume(-PL_DSBuffer::kFullAttenuation);
}

OS_Status RE_DDStreamingSoundChannel::update(double /*time*/)
{
    if (!m_playing)
        return kOk;
    m_resume.settle(getOwner().stoppedSounds(), *m_stream);
    // Until the stream plays, the start may yet resume the sound: nothing is written before it is known from
    // where, not even the silence before a block held for its moment at the stop.
    if (m_resume.mayGoOn() && !m_resume.from())
        return kOk;
    // The media give the sound again from where it stopped: a block held for its moment at the stop lies
    // further on, and would be heard before what comes first.
    if (std::exchange(m_resuming, false) && m_resume.from())
        m_blockHeld = false;
    const double time = m_stream->getTime();
    if (m_resume.follow(time))
        getOwner().stoppedSounds().forget(m_stream->getName());
    if (time == m_lastStreamTime && time != 0) {
        // The device plays on meanwhile.
        m_pace.restart();
        return kOk;
    }

    std::unique_lock lock(m_mutex);
    const size_t before = m_cursors.play;
    if (!readCursors())
        return kOk;
    const size_t played = (m_bufferBytes + m_cursors.play - before) % m_bufferBytes;
    if (m_fillTime < 0 && m_endMarker) {
        m_endMarker.reset();
        lock.unlock(); // The polling thread needs the mutex to reach its end.
        std::ignore = stop();
        return kOk;
    }
    if (handleEnd(time))
        return kOk;

    if (time == 0) {
        m_fillTime = 0;
        m_endMarker.reset();
    }
    // Once the stream has ended, the wipe is the silence after it.
    if (std::exchange(m_wiped, false) && !m_endMarker)
        restartAt(time);
    detectSeek(time);
    m_pace.played(time, m_format.seconds(static_cast<double>(played)));
    if ((m_fillTime - time) / m_format.blockDuration() > kMostBlocksAhead)
        return kOk;

    checkSync(time);
    const bool ended = m_endMarker.has_value();
    OS_TRY(write(std::span(m_output).first(gatherBlocks(time))));
    if (!ended && m_endMarker)
        silenceAhead();
    return setVolume(m_volume);
}

/// Wipes what the cursor would play after the data written last, so that the end of a stream is heard up to
/// its last sample, and then silence, not the sound of a lap before. The fill position stays.
void RE_DDStreamingSoundChannel::silenceAhead()
{
    const size_t queued = (m_bufferBytes + m_fillPosition - m_cursors.play) % m_bufferBytes;
    PL_SoundFormat format;
    PL_DSBuffer::Regions regions;
    if (m_buffer->getFormat(format) != PL_DSResult::kOk
        || m_buffer->lock(m_fillPosition, m_bufferBytes - queued, regions) != PL_DSResult::kOk)
        return;
    std::ranges::fill(regions.first, format.silence());
    std::ranges::fill(regions.second, format.silence());
    std::ignore = m_buffer->unlock(regions);
}

bool RE_DDStreamingSoundChannel::readCursors()
{
    const size_t before = m_cursors.play;
    if (m_buffer->getCurrentPosition(m_cursors) != PL_DSResult::kOk)
        return false;
    // A wrap brings an end in the next lap into this one, and passes one in this lap: it lay between the
    // cursor and the buffer's end, which a look may find passed together when the end lies close to it.
    if (m_cursors.play < before && m_endMarker && m_endLap != EndLap::kReached)
        m_endLap = m_endLap == EndLap::kNext ? EndLap::kThis : EndLap::kReached;
    return true;
}

/// Silences the buffer once the cursor has played the end of the stream. True when this update is to write
/// nothing.
bool RE_DDStreamingSoundChannel::handleEnd(double time)
{
    if (m_fillTime == 0 && time != 0)
        m_endMarker.reset();
    if (!m_endMarker)
        return false;

    double remaining = 0;
    if (m_endLap != EndLap::kReached) {
        const size_t end = *m_endMarker + (m_endLap == EndLap::kNext ? m_bufferBytes : 0);
        remaining = m_format.seconds(static_cast<double>(end) - static_cast<double>(m_cursors.play));
    }
    if (remaining > 0)
        return false;

    m_endLap = EndLap::kReached;
    mute();
    if (time + remaining < m_fillTime || m_fillTime == 0) {
        m_fillTime = time;
        return true;
    }
    fillWithSilence();
    m_endMarker.reset();
    return false;
}

void RE_DDStreamingSoundChannel::detectSeek(double time)
{
    const double last = std::exchange(m_lastStreamTime, time);
    if (time + kSeekBackSeconds < last || time - last > kSeekForwardBlocks * m_format.blockDuration()) {
        OS_LOG_TRACE(m_logCategory, "seek detect %g %g", last, time);
        // A block held from before the seek is not what is due now.
        m_blockHeld = false;
        restartAt(time);
    }
}

/// Starts the queue afresh at the fill position with the stream's clock at `time`, after a seek, or after
/// the buffer was wiped by stop() or by the polling thread: what lies ahead of the play cursor is not the
/// sound that was written there. Under the mutex.
void RE_DDStreamingSoundChannel::restartAt(double time)
{
    m_fillTime = time;
    // A marker left in the buffer would cut a hole in what follows.
    m_endMarker.reset();
    if (m_buffer->setCurrentPosition(m_fillPosition) == PL_DSResult::kOk)
        m_cursors.play = m_fillPosition;
    m_lastPoll = {m_cursors.play, m_fillPosition, false};
    m_written = {};
    m_streamEnd.reset();
    m_pace.restart();
}

/// Foresees when the device comes to the fill position, from what is queued before it and the device's pace.
void RE_DDStreamingSoundChannel::checkSync(double time)
{
    const size_t queued = (m_bufferBytes + m_fillPosition - m_cursors.play) % m_bufferBytes;
    m_heardAt = time + m_format.seconds(static_cast<double>(queued)) / m_pace.pace();
}

OS_Status RE_DDStreamingSoundChannel::readBlock()
{
    double timeStamp = 0;
    m_block.resize(m_format.blockBytes());
    const double time = std::max(m_stream->getTime(), m_resume.from().value_or(0));
    OS_Status status = m_stream->read(m_block, time, timeStamp);
    // A resume goes on from the block that holds its point, and what it finds heard already is not heard
    // again.
    while (status == kOk && m_resume.from() && timeStamp + m_format.blockDuration() <= *m_resume.from())
        status = m_stream->read(m_block, time, timeStamp);
    m_ended = status == kEndOfStream;
    OS_TRY(status);
    m_follows = m_streamEnd && std::abs(timeStamp - *m_streamEnd) <= RE_SoundLead::kToleratedSeconds;
    m_streamEnd = timeStamp + m_format.blockDuration();
    const size_t heard = std::min(m_block.size(), m_resume.bytesHeard(m_format, timeStamp));
    m_block.erase(m_block.begin(), m_block.begin() + static_cast<ptrdiff_t>(heard));
    m_blockTimeStamp = timeStamp + m_format.seconds(static_cast<double>(heard));
    m_resume.take();
    return kOk;
}

/// Fills m_output and returns the bytes in it. Each block is held against when it will be heard, by the rule
/// of RE_SoundLead: one that would be early, or that does not follow on from the one before, waits behind
/// silence until it is due, into a later update when this one has no room for all of that; of one that would
/// be late, the late part is cut; the stretcher brings the rest to its time. Marks the end of the stream when
/// that comes first. Writes no further than kMostBlocksAhead ahead of the stream's clock at `time`, and less
/// while the device's pace is unknown.
size_t RE_DDStreamingSoundChannel::gatherBlocks(double time)
{
    const uint8_t silence = m_format.bytesPerSample == 1 ? 0x80 : 0;
    const double pace = m_pace.pace();
    const double lead = m_pace.isMeasured() ? kMostBlocksAhead * m_format.blockDuration()
                                            : RE_SoundLead::kLeadWhilePaceUnknown;
    const double room = m_format.bytes((lead - (m_heardAt - time)) * pace);
    const size_t most = std::min(kBlocksPerUpdate * m_block.size(),
                                 UT_saturate<size_t>(room) / m_format.frameBytes() * m_format.frameBytes());
    // The stream time at which the device comes to what is written next.
    const auto heardAt = [&](size_t filled) {
        return m_heardAt + m_format.seconds(static_cast<double>(filled)) / pace;
    };
    size_t filled = 0;
    OS_Status status = kOk;
    m_gathered.clear();
    m_gatheredUntil.reset();
    while (filled < most && (m_blockHeld || (status = readBlock()) == kOk)) {
        if (!m_follows || m_blockTimeStamp - heardAt(filled) > RE_SoundLead::kToleratedSeconds) {
            const size_t lead = RE_SoundLead::bytesBefore(m_format, m_blockTimeStamp, heardAt(filled), pace);
            const size_t padding = std::min(lead, most - filled);
            std::fill_n(m_output.begin() + static_cast<ptrdiff_t>(filled), padding, silence);
            filled += padding;
            // Nothing of the block is heard before the silence ends.
            if (padding > 0)
                m_gathered.push_back({padding, m_blockTimeStamp, m_blockTimeStamp});
            if (padding < lead) {
                m_blockHeld = true;
                m_paddedUntil = heardAt(filled);
                break;
            }
        }
        m_blockHeld = false;
        m_follows = true;
        const size_t cut =
            std::min(m_block.size(), RE_SoundLead::bytesLate(m_format, m_blockTimeStamp, heardAt(filled)));
        const std::span<const uint8_t> block = std::span<const uint8_t>(m_block).subspan(cut);
        m_gatheredUntil = m_blockTimeStamp + m_format.seconds(static_cast<double>(m_block.size()));
        if (block.empty())
            continue;
        const double lateness =
            heardAt(filled)
            - (m_blockTimeStamp
               + m_format.seconds(static_cast<double>(m_block.size()) - static_cast<double>(block.size())));
        const std::span<uint8_t> output = std::span(m_output).subspan(filled);
        size_t length = block.size();
        if (lateness != 0)
            length = m_stretcher.stretch(
                block, output,
                UT_saturate<int32_t>(static_cast<double>(block.size()) - m_format.bytes(lateness)));
        else
            std::ranges::copy(block, output.begin());
        filled += length;
        m_gathered.push_back(
            {length, m_blockTimeStamp + m_format.seconds(static_cast<double>(cut)), *m_gatheredUntil});
    }

    if (status == kEndOfStream && !m_endMarker) {
        m_endMarker = (m_fillPosition + filled) % m_bufferBytes;
        m_endLap = m_cursors.play < *m_endMarker ? EndLap::kThis : EndLap::kNext;
    }
    return filled;
}

OS_Status RE_DDStreamingSoundChannel::write(std::span<const uint8_t> bytes)
{
    PL_DSBuffer::Regions regions;
    if (m_buffer->lock(m_fillPosition, bytes.size(), regions) == PL_DSResult::kBufferLost) {
        OS_TRY(RE_toStatus(check(m_buffer->restore(), "Unable to restore buffer after Lock")));
        OS_TRY(RE_toStatus(check(m_buffer->lock(m_fillPosition, bytes.size(), regions), "Buffer Lock")));
    }

    size_t writtenBytes = regions.first.size() + regions.second.size();
    // After any other failure the regions are empty, and cannot be unlocked.
    for (const std::span<uint8_t> region : {regions.first, regions.second}) {
        std::ranges::copy(bytes.first(region.size()), region.begin());
        bytes = bytes.subspan(region.size());
        m_fillPosition = (m_fillPosition + region.size()) % m_bufferBytes;
    }
    if (m_blockHeld)
        m_fillTime = m_paddedUntil;
    else if (m_gatheredUntil)
        m_fillTime = *m_gatheredUntil;
    // Each piece written says what it plays of the stream, so that a stop finds where the device came to.
    for (const Written& piece : m_gathered) {
        if (writtenBytes == 0)
            break;
        std::rotate(m_written.begin(), m_written.begin() + 1, m_written.end());
        m_written.back() = piece;
        m_written.back().bytes = std::min(piece.bytes, writtenBytes);
        writtenBytes -= m_written.back().bytes;
    }
    return m_buffer->unlock(regions) == PL_DSResult::kOk ? kOk : kInternalError;
}

double RE_DDStreamingSoundChannel::secondsToEnd()
{
    const std::scoped_lock lock(m_mutex);
    const size_t before = m_cursors.play;
    const EndLap lap = m_endLap;
    if (!m_playing || !m_endMarker || lap == EndLap::kReached || !readCursors())
        return 0;
    // The cursor moves on by less than the buffer between two looks, so a wrap from this lap passed the end.
    const bool wrapped = m_cursors.play < before;
    const size_t end = *m_endMarker + (m_endLap == EndLap::kNext ? m_bufferBytes : 0);
    if ((wrapped && lap == EndLap::kThis) || m_cursors.play >= end) {
        m_endLap = EndLap::kReached;
        return 0;
    }
    return m_format.seconds(static_cast<double>(end - m_cursors.play));
}

void RE_DDStreamingSoundChannel::poll()
{
    const std::scoped_lock lock(m_mutex);
    PL_DSBuffer::Cursors cursors;
    if (!m_buffer || m_buffer->getCurrentPosition(cursors) != PL_DSResult::kOk)
        return;
    const bool overtaken = hasOvertaken(cursors.play);
    if (overtaken && !m_lastPoll.silenced) {
        OS_LOG_WARNING(m_logCategory, "fill buffer with silence");
        if (!m_wiped)
            m_heardBeforeWipe = heardAt(cursors.play);
        fillWithSilence();
        m_wiped = true;
    }
    m_lastPoll = {cursors.play, m_fillPosition, overtaken};
}

/// Whether the play cursor has passed the written data since the previous poll.
bool RE_DDStreamingSoundChannel::hasOvertaken(size_t playCursor) const
{
    const size_t lastFill = m_lastPoll.fillPosition;
    const bool wrapped = m_lastPoll.playCursor > playCursor;
    const auto passed = [&](size_t limit) {
        return m_lastPoll.playCursor < lastFill && playCursor >= limit && (lastFill <= limit || wrapped);
    };
    return passed(m_fillPosition) || passed(m_cursors.write) || (wrapped && playCursor > m_fillPosition)
           || (m_endMarker && m_lastPoll.playCursor < *m_endMarker && playCursor >= *m_endMarker);
}
