#pragma once

// QuickTime's Sound Manager over the mixer.
//
// Operations for PL_failNext: "SoundManager::Initialize" and "SoundManager::NewChannel".

#include "platform/PL_Export.h"
#include "platform/sound/PL_Mixer.h"
#include "platform/sound/PL_Voice.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

enum class PL_SMResult : int32_t {
    kOk = 0,
    kBadParameter = -50,
    kNoHardware = -200,
    kQueueFull = -203,
    kNotInitialized = -204,
    kBadFormat = -206,
};

/// Channels can be opened from a successful call of the first until the matching call of the second.
[[nodiscard]] PL_EXPORT PL_SMResult PL_initializeSoundManager();
PL_EXPORT void PL_terminateSoundManager();

struct PL_SMHeader {
    PL_SoundFormat format;
    const uint8_t* samples = nullptr;
    size_t frames = 0;
};

struct PL_SMCommand {
    enum class Kind : uint16_t {
        kQuiet = 3,     ///< Ends the sound in progress, and keeps the queue.
        kFlush = 4,     ///< Drops what is queued after the sound in progress, callbacks included.
        kCallback = 13, ///< Hands the command to the channel's callback.
        kVolume = 46,   ///< Sets `gains`.
        kBuffer = 81,   ///< `data` points to a PL_SMHeader, whose samples are copied.
    };

    static constexpr uint32_t kFullGain = 256;

    Kind kind = Kind::kQuiet;
    uint32_t gains = 0; ///< The right one above the left, in 16 bits each.
    void* data = nullptr;
};

/// A queue of commands that the mixer works through. Destroying it drops the sound and the queue at once,
/// and no callback comes afterwards. Any thread may call it.
class PL_EXPORT PL_SMChannel final : PL_SoundSource {
public:
    /// Runs only inside PL_Mixer::render(), under the mixer's lock: it must not call the channel.
    using Callback = void (*)(const PL_SMCommand& command);

    [[nodiscard]] static PL_SMResult open(Callback callback, std::unique_ptr<PL_SMChannel>& channel);

    PL_SMChannel(PL_Mixer::DeviceHandle device, Callback callback);
    ~PL_SMChannel();
    PL_SMChannel(const PL_SMChannel&) = delete;
    PL_SMChannel& operator=(const PL_SMChannel&) = delete;

    /// For buffers and callbacks. Never waits: a buffer that finds no room is refused.
    PL_SMResult queue(const PL_SMCommand& command);
    /// For quiet, flush and volume.
    PL_SMResult execute(const PL_SMCommand& command);
    /// A quiet and a flush at once, with no sound played between them, and before them what
    /// secondsQueued() would answer: a caller that is to go on later from where the device left the sound
    /// learns where that is, without missing what the device plays while it asks.
    [[nodiscard]] double quietAndFlush();

    /// How long the buffers queued and not yet played will sound, as the Sound Manager's channel status
    /// tells a caller how far the channel has come.
    [[nodiscard]] double secondsQueued() const;

private:
    struct Entry {
        PL_SMCommand command;
        std::shared_ptr<PL_Voice> voice; ///< Null for a callback.
        std::vector<uint8_t> samples;
        size_t position = 0;
    };

    PL_SMResult queueBuffer(const PL_SMHeader& header);
    PL_SMResult executeLocked(const PL_SMCommand& command);
    [[nodiscard]] double secondsQueuedLocked() const;
    void append(Entry entry);
    void mixInto(std::span<float> sum) override;

    const PL_Mixer::DeviceHandle m_device;
    const Callback m_callback;

    /// Finished entries stay until the next is queued, so that the audio thread frees nothing.
    std::deque<Entry> m_entries;
    size_t m_current = 0;
    /// Buffers of one format share a voice, or its resampler would click between them.
    std::shared_ptr<PL_Voice> m_lastVoice;
    PL_Gains m_gains;
};
