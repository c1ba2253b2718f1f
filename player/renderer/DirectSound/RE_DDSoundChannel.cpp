/*
 * Creates the secondary buffer of a channel in its stream's format and sets its pan and volume.
 * openBuffer() raises the primary buffer's format if the stream exceeds it, then takes the size
 * from the subclass. Without a buffer the controls do nothing and report kOk.
 */
#include "player/renderer/DirectSound/RE_DDSoundChannel.h"

#include "general/os/OS_Status.h"
#include "general/util/UT_Numbers.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

constexpr int32_t kRange = PL_DSBuffer::kFullAttenuation;
// Keeps the logarithm finite: ln 0.00001 is -11.513, which gives about -10000, the lowest volume
// DirectSound knows.
constexpr float kLowestVolume = 0.00001f;
/// 2000 / ln 10: from the natural logarithm of an amplitude to hundredths of a decibel.
constexpr double kMillibelsPerNeper = 868.59;

} // namespace

RE_DDSoundChannel::RE_DDSoundChannel(RE_DDSoundRenderer& owner, const char* logCategory)
    : RE_SoundChannel(owner), m_logCategory(logCategory), m_renderer(owner)
{}

RE_DDSoundChannel::~RE_DDSoundChannel()
{
    if (m_buffer)
        std::ignore = stopBuffer();
}

OS_Status RE_DDSoundChannel::openBuffer(RE_AudioStream& stream, uint32_t flags)
{
    m_buffer.reset();
    PL_DirectSound* directSound = m_renderer.getDirectSound();
    if (!directSound)
        return kOk;

    m_stream = &stream;
    // Cleared first, so that the format of an earlier stream cannot pass the test below when
    // getFormat() fails.
    m_format = {};
    std::ignore = stream.getFormat(m_format);
    if (!m_format.isPlayable())
        return kInternalError;

    const PL_SoundFormat format{m_format.rate, m_format.channels, 8 * m_format.bytesPerSample};
    const PL_SoundFormat& primary = m_renderer.getPrimaryFormat();
    // With a primary of 44100 Hz, stereo, 16 bits, a stream at 22050 Hz changes nothing, while one
    // at 48000 Hz replaces the format. A refusal is only logged.
    if (primary.channels < format.channels || primary.rate < format.rate
        || primary.bitsPerSample < format.bitsPerSample)
        std::ignore = check(m_renderer.setPrimaryFormat(format), "setWaveFormat");

    using Description = PL_DSBufferDescription;
    // DirectSound allows pan and volume changes only on a buffer created with these flags; global
    // focus keeps it audible when another window is active.
    flags |= Description::kPanControl | Description::kVolumeControl | Description::kGlobalFocus;
    m_bufferBytes = blocksToHold() * m_format.blockBytes();
    return OS_guarded([&] {
        return RE_toStatus(check(directSound->createSoundBuffer({flags, m_bufferBytes, format}, m_buffer),
                                 "CreateSoundBuffer"));
    });
}

OS_Status RE_DDSoundChannel::setPan(float pan)
{
    // Pan runs from 0 to 1: 0 gives -kRange, the left, 0.5 gives 0, the centre, and 1 gives
    // kRange.
    if (m_buffer)
        std::ignore = m_buffer->setPan(UT_saturate<int32_t>(pan * (2 * kRange) - kRange));
    return kOk;
}

OS_Status RE_DDSoundChannel::setVolume(float volume)
{
    if (!m_buffer)
        return kOk;
    m_volume = volume >= kLowestVolume ? volume : kLowestVolume;
    // Volume 0.5 gives -0.693 * 868.59 = -602, or about -6 dB. Above 1 the level stays 0, as
    // DirectSound can only attenuate.
    const int32_t level =
        std::clamp(UT_saturate<int32_t>(std::log(m_volume) * kMillibelsPerNeper), -kRange, 0);
    std::ignore = check(m_buffer->setVolume(level), "Cannot set volume for secondary buffer");
    return kOk;
}

PL_DSResult RE_DDSoundChannel::stopBuffer()
{
    return check(m_buffer->stop(), "ERROR while stopping SecondaryDSBuffer");
}

bool RE_DDSoundChannel::fillWithSilence()
{
    // The buffer's own format decides what silence is: samples of 8 bits are unsigned and rest at
    // 0x80, not at 0.
    PL_SoundFormat format;
    PL_DSBuffer::Regions regions;
    if (m_buffer->getFormat(format) != PL_DSResult::kOk
        || m_buffer->lock(0, m_bufferBytes, regions) != PL_DSResult::kOk)
        return false;
    std::ranges::fill(regions.first, format.silence());
    return m_buffer->unlock(regions) == PL_DSResult::kOk;
}

PL_DSResult RE_DDSoundChannel::check(PL_DSResult result, const char* text) const
{
    return RE_logDSFailure(result, m_logCategory, text);
}
