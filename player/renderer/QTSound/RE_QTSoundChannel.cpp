/*
 * Turns volume and pan into left and right gains, and hands these, quiet commands and sample
 * buffers to the device if there is one. The sample layout used here comes from readFormat(), so a
 * derived open() has to call that first.
 */
#include "player/renderer/QTSound/RE_QTSoundChannel.h"

#include "general/util/UT_Numbers.h"

#include <algorithm>
#include <tuple>

namespace {

uint32_t toGain(float factor)
{
    return std::min(UT_saturate<uint32_t>(factor * PL_SMCommand::kFullGain), PL_SMCommand::kFullGain);
}

} // namespace

OS_Status RE_QTSoundChannel::readFormat(RE_AudioStream& stream)
{
    // Cleared before anything can fail, so that a failed open() leaves no earlier stream to read
    // from.
    m_stream = nullptr;
    m_format = {};
    std::ignore = stream.getFormat(m_format);
    return m_format.isPlayable() ? kOk : kInternalError;
}

PL_SoundFormat RE_QTSoundChannel::getDeviceFormat() const
{
    return {m_format.rate, m_format.channels, 8 * m_format.bytesPerSample};
}

OS_Status RE_QTSoundChannel::setPan(float pan)
{
    m_pan = pan;
    sendGains();
    return kOk;
}

OS_Status RE_QTSoundChannel::setVolume(float volume)
{
    m_volume = volume;
    sendGains();
    return kOk;
}

void RE_QTSoundChannel::sendGains()
{
    // The side panned away from fades linearly while the other keeps the whole volume: pan 0.75
    // gives left 0.5 and right 1 times the volume.
    const uint32_t left = toGain(m_pan <= 0.5f ? m_volume : (2 - 2 * m_pan) * m_volume);
    const uint32_t right = toGain(m_pan < 0.5f ? 2 * m_pan * m_volume : m_volume);
    if (m_device)
        m_device->execute({.kind = PL_SMCommand::Kind::kVolume, .gains = right << 16 | left});
}

void RE_QTSoundChannel::sendQuiet()
{
    if (m_device)
        m_device->execute({PL_SMCommand::Kind::kQuiet});
}

void RE_QTSoundChannel::queueSamples(std::span<const uint8_t> samples)
{
    PL_SMHeader header{getDeviceFormat(), samples.data(), samples.size() / m_format.frameBytes()};
    if (m_device)
        m_device->queue({.kind = PL_SMCommand::Kind::kBuffer, .data = &header});
}
