#pragma once

#include "player/renderer/RE_SoundLead.h"
#include "player/renderer/RE_SoundRenderer.h"
#include "player/renderer/RE_SoundStretcher.h"
#include "player/renderer/sdl/RE_SDLAudioConverter.h"

#include <optional>
#include <span>
#include <vector>

class RE_SDLSoundRenderer;

/// Keeps about half a second of converted blocks in a ring, which update() fills and mix() drains, so that
/// each block is heard when the stream's clock reaches its time stamp.
///
/// update() foresees when each block it queues will be heard, from the device's clock and what is queued
/// before it. A block that is off by little is stretched towards its time; one that is further off, or that
/// begins the sound, is given the moment it is due, and mix() lines it up there: it leaves silence before a
/// block that is early, as after an empty edit or a gap in the stream, and skips what is late, but for the
/// start of a sound. A block late by all its length is never queued. What mix() has handed to the device
/// when the channel stops is heard to its end, so a resume after a pause goes on after it.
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

    /// Whether the stream has ended, so that what the channel holds is the end of its sound.
    [[nodiscard]] bool hasEnded() const { return m_ended; }
    /// How long the sound in the ring that is not mixed yet lasts. Under the audio lock.
    [[nodiscard]] double queuedSeconds() const;
    [[nodiscard]] bool hasSound() const { return queuedSeconds() > 0; }
    bool hasPlayedItsEnd() override;

    /// Adds the next samples to the device's buffer, whose first frame is heard at `heardAt`, and answers
    /// whether it added any. Called on the audio thread, under the audio lock, with a buffer of silence.
    bool mix(std::span<uint8_t> output, double heardAt);

private:
    struct Entry {
        std::vector<uint8_t> buffer;
        size_t length = 0;
        size_t readOffset = 0;
        double timeStamp = 0;
        /// The stream's seconds that the entry holds, however it was stretched.
        double seconds = 0;
        /// When the first frame is to be heard, for a block that does not simply follow the one before.
        std::optional<double> due;
        /// Played whole even when late: the first block of a sound, which the device can take only when it
        /// next asks.
        bool wholeWhenLate = false;

        void clear()
        {
            length = readOffset = 0;
            seconds = 0;
            due.reset();
            wholeWhenLate = false;
        }

        /// Whether the mix begins it at its due time rather than when it comes to it at `at`.
        [[nodiscard]] bool isLinedUp(double at) const;
    };

    /// Where the stream's clock stands against the system's, as seen by one update.
    struct Clock {
        double media = 0;
        double system = 0;

        [[nodiscard]] double mediaAt(double systemTime) const { return media + (systemTime - system); }
        [[nodiscard]] double systemAt(double mediaTime) const { return system + (mediaTime - media); }
    };

    [[nodiscard]] size_t after(size_t index) const { return (index + 1) % m_ring.size(); }
    [[nodiscard]] double queueEnd(double now) const;
    void dropQueue();
    [[nodiscard]] OS_Status fill(size_t& index, size_t endIndex, const Clock& clock, double heardAt);
    OS_Status readOnTime(const Clock& clock, double heardAt, double& timeStamp);
    [[nodiscard]] double fillEntry(Entry& entry, const Clock& clock, double heardAt);
    [[nodiscard]] size_t lineUp(Entry& entry, std::span<uint8_t> output, double heardAt);

    RE_SDLSoundRenderer& m_renderer;
    RE_AudioStream* m_stream = nullptr;
    RE_SDLAudioConverter m_converter;
    std::optional<RE_SoundStretcher> m_stretcher; ///< None for an unsynchronised stream.
    double m_blockDuration = 0;
    double m_lastTime = 0;
    double m_queuedUntil = 0; ///< The stream time at the end of the last block queued.
    double m_framesPerSecond = kSDLOutputFormat.rate; ///< The device's, as the update began.
    bool m_paceKnown = false;                         ///< Whether that was measured.
    /// What the next block follows: nothing since start(), the queue, nothing since the queue was dropped, or
    /// nothing since the clock stepped back, as a loop does when it begins again.
    enum class Follows { kNothing, kQueue, kDroppedQueue, kBeginsAgain };
    Follows m_next = Follows::kNothing;
    /// How much later than the tolerance a sound begun again may be heard and still follow on.
    double m_lateAllowed = 0;
    /// How late mix() gave the device the first block of a sound, which is heard whole however late, when it
    /// was later than the tolerance; what follows may be as late. Under the audio lock.
    double m_firstHeardLate = 0;
    /// The stream time up to which mix() has given the device the sound; the device plays all of it, a stop
    /// included. Under the audio lock.
    double m_mixedUntil = 0;
    RE_ResumePoint m_resume;

    std::vector<Entry> m_ring; ///< Empty unless open() succeeded.
    size_t m_readIndex = 0;
    size_t m_writeIndex = 0;
    bool m_playing = false;
    bool m_ended = false; ///< The last read met the end of the stream.
    int m_volume;
};
