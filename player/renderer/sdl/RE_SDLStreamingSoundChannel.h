#pragma once

#include "player/renderer/RE_SoundChannel.h"
#include "player/renderer/RE_SoundStretcher.h"
#include "player/renderer/sdl/RE_SDLAudioConverter.h"

#include <optional>
#include <span>
#include <vector>

class RE_SDLSoundRenderer;

/// Keeps about half a second of converted blocks in a ring, which update() fills and mix() drains, and drops,
/// repeats or stretches blocks to stay with the stream's clock.
///
/// The entry at the read index is being played, and those after it up to the write index are queued; the
/// rest are the host thread's, which fills them without a lock. Equal indices therefore mean a full ring.
/// Everything else that mix() touches is guarded by SDL's audio lock.
class RE_SDLStreamingSoundChannel final : public RE_SoundChannel {
public:
    explicit RE_SDLStreamingSoundChannel(RE_SDLSoundRenderer& owner);

    OS_Status open(RE_AudioStream& stream) override;
    OS_Status start(double time) override;
    OS_Status stop() override;
    /// Also starts a stopped channel. Returns the status of the last read.
    OS_Status update(double time) override;
    OS_Status setPan(float) override { return kOk; }
    OS_Status setVolume(float volume) override;
    OS_Status setBufferLength(float) override { return kOk; }

    /// Adds the next samples to the device's buffer. Called on the audio thread, under the audio lock.
    void mix(std::span<uint8_t> output);

private:
    struct Entry {
        std::vector<uint8_t> buffer;
        size_t length = 0;
        size_t readOffset = 0;
        double timeStamp = 0;

        void clear() { length = readOffset = 0; }
    };

    [[nodiscard]] size_t after(size_t index) const { return (index + 1) % m_ring.size(); }
    [[nodiscard]] double measureDrift(double now);
    [[nodiscard]] double toleratedDrift() const;
    OS_Status readBlock(double time, double& drift, double& timeStamp);
    void fillEntry(Entry& entry, double& drift);

    RE_SDLSoundRenderer& m_renderer;
    RE_AudioStream* m_stream = nullptr;
    RE_SDLAudioConverter m_converter;
    std::optional<RE_SoundStretcher> m_stretcher; ///< None for an unsynchronised stream.
    double m_blockDuration = 0;
    double m_lastTime = 0;

    std::vector<Entry> m_ring; ///< Empty unless open() succeeded.
    size_t m_readIndex = 0;
    size_t m_writeIndex = 0;
    size_t m_mixedBytes = 0; ///< Since the drift was last measured.
    bool m_playing = false;
    int m_volume;
};
