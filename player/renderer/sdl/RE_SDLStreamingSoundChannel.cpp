#include "player/renderer/sdl/RE_SDLStreamingSoundChannel.h"

#include "general/os/OS_Status.h"
#include "general/util/UT_Numbers.h"
#include "player/renderer/RE_SoundLead.h"
#include "player/renderer/sdl/RE_SDLSoundRenderer.h"
#include "player/renderer/sdl/RE_SDLSubsystem.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace {

constexpr double kRingSeconds = 0.5;
constexpr size_t kFewestEntries = 2;
constexpr size_t kMostEntries = 4096;

/// A clock that moves further than this, or backwards, has jumped rather than drifted, and so has one that
/// is this far from what is queued: the queue is dropped.
constexpr double kJumpSeconds = 0.5;

/// How far a block may be heard from its time and still follow the one before; the stretcher brings it back
/// from there. Further off, it is lined up with its time.
constexpr double kToleratedSeconds = 0.03;

/// Times less than half a frame apart are one moment. A block that follows the one before is foreseen
/// exactly at the end of its tolerance, or exactly as the block before it ends, and the sums of the system
/// clock's seconds and the stream's that say so round either way, differently as the system clock grows
/// (with how long the machine has been up): compared as they stand, they would cut or skip a block on one
/// machine and not on another.
constexpr double kSameMoment = 0.5 / kSDLOutputFormat.rate;

constexpr double kFrameBytes = kSDLOutputFormat.channels * kSDLOutputFormat.bytesPerSample;

size_t toFrameBytes(double seconds)
{
    return static_cast<size_t>(std::lround(std::max(seconds, 0.0) * kSDLOutputFormat.rate))
           * kSDLOutputFormat.frameBytes();
}

} // namespace

RE_SDLStreamingSoundChannel::RE_SDLStreamingSoundChannel(RE_SDLSoundRenderer& owner)
    : RE_SoundChannel(owner), m_renderer(owner), m_volume(SDL_MIX_MAXVOLUME)
{}

OS_Status RE_SDLStreamingSoundChannel::open(RE_AudioStream& stream)
{
    // Once stopped, the channel is of no concern to the audio thread.
    OS_TRY(stop());
    m_ring.clear();

    return OS_guarded([&] {
        // What the stream cannot tell stays 0, which the converter refuses.
        RE_AudioFormat format;
        std::ignore = stream.getFormat(format);
        OS_TRY(m_converter.open(format));
        m_stream = &stream;
        m_blockDuration = format.blockDuration();

        m_stretcher.reset();
        if (!stream.isUnsynchronised()) {
            m_stretcher.emplace().init(kSDLOutputFormat.channels, kSDLOutputFormat.bytesPerSample,
                                       kSDLOutputFormat.rate);
            m_stretcher->setBounds(RE_SoundLead::kStretchFrom, RE_SoundLead::kStretchTo);
            m_stretcher->setMostChange(RE_SoundLead::kMostStretch);
        }

        // An entry has room for a block that is stretched to twice its length.
        const size_t entries =
            std::clamp(UT_saturate<size_t>(kRingSeconds / m_blockDuration), kFewestEntries, kMostEntries);
        m_ring = std::vector<Entry>(entries, Entry{std::vector<uint8_t>(2 * m_converter.maxOutputBytes())});
        m_readIndex = 0;
        m_writeIndex = 1;
        m_next = Follows::kNothing;
        m_ended = false;
        return kOk;
    });
}

OS_Status RE_SDLStreamingSoundChannel::start(double /*time*/)
{
    if (m_ring.empty())
        return kOk;
    if (m_stretcher)
        m_resume.expect();
    const RE_SDLAudioLock lock;
    for (Entry& entry : m_ring)
        entry.clear();
    m_writeIndex = after(m_readIndex);
    m_next = Follows::kNothing;
    m_lateAllowed = m_firstHeardLate = 0;
    return kOk;
}

OS_Status RE_SDLStreamingSoundChannel::stop()
{
    bool wasPlaying = false;
    double mixedUntil = 0;
    {
        const RE_SDLAudioLock lock;
        wasPlaying = std::exchange(m_playing, false);
        mixedUntil = m_mixedUntil;
    }
    // A channel stopped before it went on with a resumed sound leaves where that stood.
    if (wasPlaying && m_stretcher && !m_resume.mayGoOn())
        getOwner().stoppedSounds().stop(m_stream->getName(), m_stream->getTime(), mixedUntil);
    return kOk;
}

OS_Status RE_SDLStreamingSoundChannel::setVolume(float volume)
{
    const RE_SDLAudioLock lock;
    m_volume = std::clamp(UT_saturate<int>(volume * SDL_MIX_MAXVOLUME), 0, SDL_MIX_MAXVOLUME);
    return kOk;
}

OS_Status RE_SDLStreamingSoundChannel::update(double /*time*/)
{
    if (m_ring.empty())
        return kOk;
    m_resume.settle(getOwner().stoppedSounds(), *m_stream);
    const Clock clock{m_stream->getTime(), RE_SDLSoundRenderer::now()};
    if (m_resume.follow(clock.media))
        getOwner().stoppedSounds().forget(m_stream->getName());

    double heardAt = 0;
    size_t endIndex = 0;
    {
        const RE_SDLAudioLock lock;
        const RE_SDLDeviceClock& device = m_renderer.deviceClock();
        m_framesPerSecond = device.isRunning() ? device.framesPerSecond() : kSDLOutputFormat.rate;
        m_paceKnown = device.isMeasured();
        heardAt = queueEnd(clock.system);
        const bool jumped = clock.media < m_lastTime || clock.media - m_lastTime > kJumpSeconds;
        const bool astray =
            m_next == Follows::kQueue && std::abs(clock.mediaAt(heardAt) - m_queuedUntil) > kJumpSeconds;
        if (m_playing && m_stretcher && (jumped || astray)) {
            dropQueue();
            // A clock that steps back begins a sound again, as a loop does once its end has been heard: its
            // first block is not to lose its beginning.
            if (clock.media < m_lastTime)
                m_next = Follows::kBeginsAgain;
            heardAt = queueEnd(clock.system);
        }
        endIndex = m_readIndex;
        // The blocks queued behind a first block that the device took late follow it as late, until the
        // stretcher has brought them back to their time: the device asks when it will, and the first block of
        // a sound that begins with the clock waits for that.
        m_lateAllowed = std::max(m_lateAllowed, std::exchange(m_firstHeardLate, 0.0));
    }

    size_t index = m_writeIndex;
    const OS_Status status = fill(index, endIndex, clock, heardAt);
    // A full ring reads nothing, and the stream stays where it was.
    if (status == kEndOfStream)
        m_ended = true;
    else if (index != m_writeIndex)
        m_ended = false;
    if (status != kOk && index == m_writeIndex)
        return status;

    m_lastTime = clock.media;
    bool wasPlaying = false;
    {
        const RE_SDLAudioLock lock;
        m_writeIndex = index;
        wasPlaying = std::exchange(m_playing, true);
    }
    if (!wasPlaying)
        m_renderer.resume();
    return status;
}

/// When what is queued next would begin to be heard. Under the audio lock.
double RE_SDLStreamingSoundChannel::queueEnd(double now) const
{
    const RE_SDLDeviceClock& device = m_renderer.deviceClock();
    double at = m_playing && device.isRunning() ? std::max(device.next(), now) : now;
    // The entry at the read index is the one playing, or used up; a full ring has the write index there too.
    size_t index = m_readIndex;
    do {
        const Entry& entry = m_ring[index];
        if (entry.due && entry.isLinedUp(at))
            at = *entry.due;
        at += static_cast<double>(entry.length - entry.readOffset) / kFrameBytes / m_framesPerSecond;
        index = after(index);
    } while (index != m_writeIndex);
    return at;
}

/// Every block queued after the one playing goes, and the rest of that one. Under the audio lock.
void RE_SDLStreamingSoundChannel::dropQueue()
{
    Entry& current = m_ring[m_readIndex];
    current.readOffset = current.length;
    m_writeIndex = after(m_readIndex);
    m_next = Follows::kDroppedQueue;
    m_lateAllowed = m_firstHeardLate = 0;
}

/// Fills the host thread's entries from `index` up to `endIndex`, the read index when the update began, as
/// long as the stream has blocks, and leaves `index` at the first entry not filled.
OS_Status RE_SDLStreamingSoundChannel::fill(size_t& index, size_t endIndex, const Clock& clock,
                                            double heardAt)
{
    // Until the device's pace is known, a queue as long as the ring would be heard far from where it was
    // foreseen on a device whose clock is off, and the difference would be padded or cut.
    const double lead = m_paceKnown ? kRingSeconds : RE_SoundLead::kLeadWhilePaceUnknown;
    for (; index != endIndex && heardAt - clock.system < lead; index = after(index)) {
        Entry& entry = m_ring[index];
        OS_TRY(readOnTime(clock, heardAt, entry.timeStamp));
        heardAt = fillEntry(entry, clock, heardAt);
    }
    return kOk;
}

/// Reads the next block that is not over by the time it would be heard.
OS_Status RE_SDLStreamingSoundChannel::readOnTime(const Clock& clock, double heardAt, double& timeStamp)
{
    const double due = std::max(clock.mediaAt(heardAt), m_resume.from().value_or(0));
    OS_TRY(m_stream->read(m_converter.input(), due, timeStamp));
    // The first block of a sound that begins again is heard whole, however late, and those after it follow
    // as late as it is allowed. A block that follows what is queued follows it within the tolerance, which
    // may be longer than the block: it is passed over only beyond that, where it would be cut whole.
    const double passed =
        m_blockDuration + (m_next == Follows::kQueue ? kToleratedSeconds + m_lateAllowed : 0);
    while (m_stretcher && m_next != Follows::kBeginsAgain && due - timeStamp > passed + kSameMoment)
        OS_TRY(m_stream->read(m_converter.input(), due, timeStamp));
    return kOk;
}

/// Converts the block just read into the entry, and answers when the entry after it will be heard.
double RE_SDLStreamingSoundChannel::fillEntry(Entry& entry, const Clock& clock, double heardAt)
{
    std::span<const uint8_t> block = m_converter.convert();
    double timeStamp = entry.timeStamp;
    entry.clear();
    // What a resume finds heard already is not heard again.
    if (m_next == Follows::kNothing) {
        const size_t heard = std::min(block.size(), m_resume.bytesHeard(kSDLOutputFormat, timeStamp));
        block = block.subspan(heard);
        timeStamp += kSDLOutputFormat.seconds(static_cast<double>(heard));
        m_resume.take();
    }
    entry.timeStamp = timeStamp;
    entry.seconds = kSDLOutputFormat.seconds(static_cast<double>(block.size()));
    if (!m_stretcher) {
        std::ranges::copy(block, entry.buffer.begin());
        entry.length = block.size();
        return heardAt;
    }

    const double lateness = clock.mediaAt(heardAt) - timeStamp;
    double start = heardAt;
    const Follows follows = std::exchange(m_next, Follows::kQueue);
    // A sound that begins again while the device still plays what it took before is heard whole, as late as
    // that, and the stretcher brings it back to its time.
    if (follows == Follows::kBeginsAgain)
        m_lateAllowed = std::max(lateness, 0.0);
    else if (follows == Follows::kQueue)
        m_lateAllowed = std::clamp(lateness - kToleratedSeconds, 0.0, m_lateAllowed);
    if (follows != Follows::kQueue || std::abs(lateness) > kToleratedSeconds + m_lateAllowed + kSameMoment) {
        std::ranges::copy(block, entry.buffer.begin());
        entry.length = block.size();
        entry.due = clock.systemAt(timeStamp);
        entry.wholeWhenLate = follows == Follows::kNothing || follows == Follows::kBeginsAgain;
        if (entry.isLinedUp(heardAt))
            start = *entry.due;
    } else {
        const auto target =
            UT_saturate<int64_t>(static_cast<double>(block.size()) - kSDLOutputFormat.bytes(lateness));
        entry.length = m_stretcher->stretch(block, entry.buffer, target);
    }
    m_queuedUntil = timeStamp + entry.seconds;
    return start + static_cast<double>(entry.length) / kFrameBytes / m_framesPerSecond;
}

bool RE_SDLStreamingSoundChannel::hasPlayedItsEnd()
{
    if (!m_ended)
        return false;
    const RE_SDLAudioLock lock;
    return !hasSound();
}

double RE_SDLStreamingSoundChannel::queuedSeconds() const
{
    if (!m_playing || m_ring.empty())
        return 0;
    size_t bytes = 0;
    size_t index = m_readIndex;
    do {
        bytes += m_ring[index].length - m_ring[index].readOffset;
        index = after(index);
    } while (index != m_writeIndex);
    return static_cast<double>(bytes) / kFrameBytes / kSDLOutputFormat.rate;
}

bool RE_SDLStreamingSoundChannel::mix(std::span<uint8_t> output, double heardAt)
{
    bool mixed = false;
    size_t done = 0;
    while (m_playing && done < output.size()) {
        Entry& entry = m_ring[m_readIndex];
        if (entry.readOffset == entry.length) {
            if (after(m_readIndex) == m_writeIndex)
                break;
            entry.clear();
            m_readIndex = after(m_readIndex);
            continue;
        }
        if (entry.due) {
            done += lineUp(entry, output.subspan(done),
                           heardAt + static_cast<double>(done) / kFrameBytes / kSDLOutputFormat.rate);
            continue;
        }
        const size_t count = std::min(output.size() - done, entry.length - entry.readOffset);
        SDL_MixAudio(&output[done], &entry.buffer[entry.readOffset], static_cast<Uint32>(count), m_volume);
        entry.readOffset += count;
        done += count;
        mixed = true;
        m_mixedUntil =
            entry.timeStamp
            + entry.seconds * static_cast<double>(entry.readOffset) / static_cast<double>(entry.length);
    }
    return mixed;
}

bool RE_SDLStreamingSoundChannel::Entry::isLinedUp(double at) const
{
    return *due > at || (at - *due > kToleratedSeconds && !wholeWhenLate);
}

/// Brings an entry that has a time of its own to the output's frame heard at that time: answers how many
/// bytes of the output are to stay silent before it, or skips the part of the entry that is late. A block
/// late by less than the tolerance is played whole, and so is the first of a sound, which is not to lose its
/// beginning.
size_t RE_SDLStreamingSoundChannel::lineUp(Entry& entry, std::span<uint8_t> output, double heardAt)
{
    const double due = *entry.due;
    if (due > heardAt) {
        const size_t silence = std::min(output.size(), toFrameBytes(due - heardAt));
        if (silence < output.size())
            entry.due.reset();
        return silence;
    }
    const bool linedUp = entry.isLinedUp(heardAt);
    entry.due.reset();
    if (!linedUp) {
        if (entry.wholeWhenLate && heardAt - due > kToleratedSeconds)
            m_firstHeardLate = heardAt - due;
        return 0;
    }
    const size_t late = toFrameBytes(heardAt - due);
    if (late < entry.length) {
        entry.readOffset = late;
        return 0;
    }
    // The next block, unless it has a time of its own, is as late.
    entry.readOffset = entry.length;
    if (Entry& next = m_ring[after(m_readIndex)]; after(m_readIndex) != m_writeIndex && !next.due)
        next.due = due + static_cast<double>(entry.length) / kFrameBytes / kSDLOutputFormat.rate;
    return 0;
}
