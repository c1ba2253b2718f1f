/*
 * Converts blocks of a stream into the device's format in up to two stages: SDL changes the sample
 * type and channels in place, and a resampler then changes the rate if it differs. After open()
 * succeeds, each block is written into input() and convert() is called. Both stages reuse buffers
 * sized by open(), so results are views that the next block overwrites.
 */
#include "player/renderer/sdl/RE_SDLAudioConverter.h"

#include "general/os/OS_Debug.h"
#include "platform/resampler/PL_Resampler.h"

#include <SDL.h>

namespace {

constexpr int kRate = kSDLOutputFormat.rate;
constexpr size_t kChannels = kSDLOutputFormat.channels;

OS_Status refuse(const char* reason)
{
    OS_LOG_ERROR("sdlsound", "Unable to build audio convertor: %s", reason);
    return kInternalError;
}

std::span<const uint8_t> bytesOfFrames(const std::vector<int16_t>& samples, size_t frames)
{
    return {reinterpret_cast<const uint8_t*>(samples.data()), frames * kSDLOutputFormat.frameBytes()};
}

} // namespace

RE_SDLAudioConverter::RE_SDLAudioConverter() : m_converter(std::make_unique<SDL_AudioCVT>()) {}

RE_SDLAudioConverter::~RE_SDLAudioConverter() = default;

OS_Status RE_SDLAudioConverter::open(const RE_AudioFormat& format)
{
    if (format.bytesPerSample != 1 && format.bytesPerSample != 2) {
        OS_LOG_ERROR("sdlsound", "not supported audio format %d", format.bytesPerSample);
        return kInternalError;
    }
    if (!format.isPlayable())
        return refuse("invalid rate, channel count or block size");

    // Dropped first, because convert() and maxOutputBytes() take the presence of a resampler as
    // the sign that the rate differs.
    m_resampler.reset();
    if (format.rate != kRate) {
        m_resampler = PL_Resampler::create(kChannels, format.rate, kRate);
        if (!m_resampler)
            return refuse("rate out of range");
        m_resampled.resize(m_resampler->maxOutputFrames(static_cast<size_t>(format.framesPerBlock))
                           * kChannels);
    }

    // SDL is told the same rate on both sides, so it leaves the rate alone: a 22050 Hz stream goes
    // in and out at 22050, and the resampler brings it to 44100.
    if (SDL_BuildAudioCVT(m_converter.get(), format.bytesPerSample == 1 ? AUDIO_S8 : AUDIO_S16LSB,
                          static_cast<Uint8>(format.channels), format.rate, AUDIO_S16LSB, kChannels,
                          m_resampler ? format.rate : kRate)
        < 0)
        return refuse(SDL_GetError());

    // The block grows by up to len_mult while it is converted in place. An odd byte count is
    // rounded up: 1023 bytes take 512 samples.
    m_block.resize((format.blockBytes() * static_cast<size_t>(m_converter->len_mult) + 1) / sizeof(int16_t));
    // Set after the resize, which may move the storage. SDL only borrows it.
    m_converter->buf = reinterpret_cast<Uint8*>(m_block.data());
    m_converter->len = static_cast<int>(format.blockBytes());
    return kOk;
}

std::span<uint8_t> RE_SDLAudioConverter::input()
{
    return {m_converter->buf, static_cast<size_t>(m_converter->len)};
}

std::span<const uint8_t> RE_SDLAudioConverter::convert()
{
    // SDL_ConvertAudio replaces this with the converted length; when no conversion is needed, the
    // input's length stands.
    m_converter->len_cvt = m_converter->len;
    if (m_converter->needed && SDL_ConvertAudio(m_converter.get()) < 0)
        OS_LOG_WARNING("SDL_AUDIO", "can not convert audio: %s", SDL_GetError());

    const size_t frames = static_cast<size_t>(m_converter->len_cvt) / kSDLOutputFormat.frameBytes();
    if (!m_resampler)
        return bytesOfFrames(m_block, frames);
    const std::span<const int16_t> samples(m_block.data(), frames * kChannels);
    return bytesOfFrames(m_resampled, m_resampler->process(samples, m_resampled).framesWritten);
}

// The capacity of the last stage's buffer, an upper bound rather than the length of a result.
size_t RE_SDLAudioConverter::maxOutputBytes() const
{
    return (m_resampler ? m_resampled : m_block).size() * sizeof(int16_t);
}
