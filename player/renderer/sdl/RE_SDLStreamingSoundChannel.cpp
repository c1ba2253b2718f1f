#include "player/renderer/sdl/RE_SDLStreamingSoundChannel.h"

#include "general/os/OS_Status.h"
#include "general/util/UT_Numbers.h"
#include "player/renderer/sdl/RE_SDLSoundRenderer.h"
#include "player/renderer/sdl/RE_SDLSubsystem.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

constexpr double kRingSeconds = 0.5;
constexpr size_t kFewestEntries = 2;
constexpr size_t kMostEntries = 4096;

/// A clock that moves further than this, or backwards, has jumped rather than drifted.
constexpr double kJumpSeconds = 0.5;

/// How far ahead of the clock the first blocks are asked for, to make up for the device's latency.
constexpr double kLookAheadSeconds = 4.0 * kSDLOutputFormat.framesPerBlock / kSDLOutputFormat.rate;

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
        if (!stream.isUnsynchronised())
            m_stretcher.emplace().init(kSDLOutputFormat.channels, kSDLOutputFormat.bytesPerSample,
                                       kSDLOutputFormat.rate);

        // An entry has room for a block that is played twice.
        const size_t entries =
            std::clamp(UT_saturate<size_t>(kRingSeconds / m_blockDuration), kFewestEntries, kMostEntries);
        m_ring = std::vector<Entry>(entries, Entry{std::vector<uint8_t>(2 * m_converter.maxOutputBytes())});
        m_readIndex = 0;
        m_writeIndex = 1;
        return kOk;
    });
}

OS_Status RE_SDLStreamingSoundChannel::start(double /*time*/)
{
    if (m_ring.empty())
        return kOk;
    const RE_SDLAudioLock lock;
    for (Entry& entry : m_ring)
        entry.clear();
    m_writeIndex = after(m_readIndex);
    return kOk;
}

OS_Status RE_SDLStreamingSoundChannel::stop()
{
    const RE_SDLAudioLock lock;
    m_playing = false;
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
    const double now = m_stream->getTime();
    const double readTime = m_playing ? now : now + kLookAheadSeconds;

    double drift = 0;
    size_t endIndex = 0;
    {
        const RE_SDLAudioLock lock;
        if (m_playing && m_stretcher)
            drift = measureDrift(now);
        endIndex = m_readIndex;
    }

    OS_Status status = kOk;
    size_t index = m_writeIndex;
    for (; index != endIndex; index = after(index)) {
        status = readBlock(readTime, drift, m_ring[index].timeStamp);
        if (status != kOk)
            break;
        fillEntry(m_ring[index], drift);
    }
    if (status != kOk && index == m_writeIndex)
        return status;

    m_lastTime = now;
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

/// The seconds by which the stream's clock has outrun the device since the last update. After a jump of the
/// clock the queue is dropped instead.
double RE_SDLStreamingSoundChannel::measureDrift(double now)
{
    const double elapsed = now - m_lastTime;
    const Entry& current = m_ring[m_readIndex];
    const bool fallenBehind = current.length > 0 && now - current.timeStamp > kJumpSeconds;
    if (fallenBehind || !(elapsed >= 0 && elapsed <= kJumpSeconds)) {
        m_writeIndex = after(m_readIndex);
        return 0;
    }
    const size_t mixedFrames = std::exchange(m_mixedBytes, 0) / kSDLOutputFormat.frameBytes();
    return elapsed - static_cast<double>(mixedFrames) / kSDLOutputFormat.rate;
}

/// The device takes a whole buffer at a time, so a sound that is in step seems up to that much off.
double RE_SDLStreamingSoundChannel::toleratedDrift() const
{
    return std::max(2 * m_blockDuration, kSDLOutputFormat.blockDuration());
}

/// Reads into the converter, passing over blocks while the device is far behind.
OS_Status RE_SDLStreamingSoundChannel::readBlock(double time, double& drift, double& timeStamp)
{
    OS_TRY(m_stream->read(m_converter.input(), time, timeStamp));
    for (; drift > toleratedDrift(); drift -= m_blockDuration)
        OS_TRY(m_stream->read(m_converter.input(), time, timeStamp));
    return kOk;
}

void RE_SDLStreamingSoundChannel::fillEntry(Entry& entry, double& drift)
{
    const std::span<const uint8_t> block = m_converter.convert();
    entry.clear();
    if (!m_stretcher || block.empty()) {
        std::ranges::copy(block, entry.buffer.begin());
        entry.length = block.size();
    } else if (drift < -toleratedDrift()) {
        std::ranges::copy(block, std::ranges::copy(block, entry.buffer.begin()).out);
        entry.length = 2 * block.size();
        drift += 2 * m_blockDuration;
    } else {
        const auto blocksWanted = UT_saturate<int>(1 - drift / m_blockDuration);
        entry.length = m_stretcher->stretch(block, entry.buffer, blocksWanted * std::ssize(block));
        const size_t wholeBlocks = entry.length / block.size();
        drift -= (static_cast<double>(wholeBlocks) - 1) * m_blockDuration;
    }
}

void RE_SDLStreamingSoundChannel::mix(std::span<uint8_t> output)
{
    while (m_playing && !output.empty()) {
        Entry& entry = m_ring[m_readIndex];
        if (entry.readOffset == entry.length) {
            if (after(m_readIndex) == m_writeIndex)
                return;
            entry.clear();
            m_readIndex = after(m_readIndex);
            continue;
        }
        const size_t count = std::min(output.size(), entry.length - entry.readOffset);
        SDL_MixAudio(output.data(), &entry.buffer[entry.readOffset], static_cast<Uint32>(count), m_volume);
        entry.readOffset += count;
        m_mixedBytes += count;
        output = output.subspan(count);
    }
}
