/*
 * Turns PCM frames into 16-bit stereo, brings them to the mixer's rate where that differs, and
 * adds them, scaled by the gains, to a float sum. mix works in pieces of at most 256 frames on the
 * stack: widen fills one, the resampler, if there is one, turns it into a second, and accumulate
 * adds the result. create admits just the formats that widen can read.
 */
#include "platform/sound/PL_Voice.h"

#include "platform/sound/PL_Mixer.h"

#include <algorithm>
#include <array>

namespace {

constexpr size_t kStereo = PL_Mixer::kChannels;
constexpr size_t kPieceFrames = 256;
using Piece = std::array<int16_t, kPieceFrames * kStereo>;

template <size_t kSampleBytes>
void widen(const uint8_t* frame, size_t frameBytes, std::span<int16_t> stereo)
{
    const auto load = [](const uint8_t* sample) {
        // With 8 bits, 0x80 gives 0, 0 gives -32768 and 255 gives 127 * 256 = 32512. With 16, the
        // bytes 0x34 0x12 give 0x1234.
        return static_cast<int16_t>(kSampleBytes == 1 ? (sample[0] - 0x80) * 256
                                                      : sample[0] | sample[1] << 8);
    };
    // The last sample of a mono frame is also its first.
    for (size_t i = 0; i < stereo.size(); i += kStereo, frame += frameBytes) {
        stereo[i] = load(frame);
        stereo[i + 1] = load(frame + frameBytes - kSampleBytes);
    }
}

void accumulate(std::span<const int16_t> stereo, std::span<float> sum, PL_Gains gains)
{
    for (size_t i = 0; i < stereo.size(); i += kStereo) {
        sum[i] += gains.left * stereo[i];
        sum[i + 1] += gains.right * stereo[i + 1];
    }
}

} // namespace

std::unique_ptr<PL_Voice> PL_Voice::create(const PL_SoundFormat& format)
{
    if ((format.channels != 1 && format.channels != 2)
        || (format.bitsPerSample != 8 && format.bitsPerSample != 16))
        return nullptr;

    auto voice = std::make_unique<PL_Voice>();
    voice->m_format = format;
    if (format.rate != PL_Mixer::kRate) {
        voice->m_resampler = PL_Resampler::create(kStereo, format.rate, PL_Mixer::kRate);
        if (!voice->m_resampler)
            return nullptr;
    }
    return voice;
}

void PL_Voice::mix(std::span<const uint8_t>& samples, std::span<float>& sum, PL_Gains gains)
{
    const size_t frameBytes = m_format.frameBytes();
    Piece widened;
    Piece resampled;
    while (samples.size() >= frameBytes && sum.size() >= kStereo) {
        const size_t room = std::min(sum.size() / kStereo, kPieceFrames);
        // Without a resampler each frame read is a frame written, so the room limits the input
        // too. With one, only the output is held to the room.
        const size_t frames = std::min(samples.size() / frameBytes, m_resampler ? kPieceFrames : room);
        const std::span input = std::span(widened).first(frames * kStereo);
        (m_format.bitsPerSample == 8 ? widen<1> : widen<2>)(samples.data(), frameBytes, input);

        PL_Resampler::Progress progress{frames, frames};
        if (m_resampler)
            progress = m_resampler->process(input, std::span(resampled).first(room * kStereo));
        // A piece that moved nothing on either side counts as read, or the loop would not end.
        if (progress.framesRead == 0 && progress.framesWritten == 0)
            progress.framesRead = frames;

        const size_t written = progress.framesWritten * kStereo;
        accumulate(std::span(m_resampler ? resampled : widened).first(written), sum, gains);
        samples = samples.subspan(progress.framesRead * frameBytes);
        sum = sum.subspan(written);
    }
}
