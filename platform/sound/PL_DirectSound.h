#pragma once

// DirectSound over the mixer. An object is released by destroying it, in any order.
//
// Operations for PL_failNext: "DirectSoundCreate", and each method as in "DirectSound::CreateSoundBuffer"
// or "SoundBuffer::Lock".

#include "platform/PL_Export.h"
#include "platform/sound/PL_Mixer.h"
#include "platform/sound/PL_SoundMemory.h"
#include "platform/sound/PL_Voice.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

enum class [[nodiscard]] PL_DSResult : uint32_t{
    kOk = 0,
    kUnsupported = 0x80004001,
    kNoInterface = 0x80004002,
    kGeneric = 0x80004005,
    kNoAggregation = 0x80040110,
    kOutOfMemory = 0x8007000E,
    kInvalidParam = 0x80070057,
    kAllocated = 0x8878000A,
    kControlUnavailable = 0x8878001E,
    kInvalidCall = 0x88780032,
    kPriorityLevelNeeded = 0x88780046,
    kBadFormat = 0x88780064,
    kNoDriver = 0x88780078,
    kAlreadyInitialized = 0x88780082,
    kBufferLost = 0x88780096,
    kOtherAppHasPriority = 0x887800A0,
    kUninitialized = 0x887800AA,
};

struct PL_DSBufferDescription {
    static constexpr uint32_t kPrimary = 0x1;
    static constexpr uint32_t kStatic = 0x2;
    static constexpr uint32_t kPanControl = 0x40;
    static constexpr uint32_t kVolumeControl = 0x80;
    static constexpr uint32_t kGlobalFocus = 0x8000;
    static constexpr uint32_t kExactPosition = 0x10000;

    uint32_t flags = 0;
    /// The primary buffer has neither a size nor a format.
    size_t bytes = 0;
    PL_SoundFormat format = {};
};

/// What the buffers of one PL_DirectSound share.
struct PL_DSOutput;

/// A secondary buffer is a ring of samples that starts silent. The primary buffer holds none: its volume
/// and pan act on all the others, and its format is only recorded.
///
/// Any thread may call it, but only one at a time may be between lock() and unlock().
class PL_EXPORT PL_DSBuffer final : PL_SoundSource {
public:
    /// Volume and pan are in hundredths of a decibel; this much attenuation is silence.
    static constexpr int32_t kFullAttenuation = 10000;

    struct Cursors {
        size_t play = 0;
        size_t write = 0; ///< One step of the mixer ahead.
    };

    /// The second is the part that wraps round to the start.
    struct Regions {
        std::span<uint8_t> first;
        std::span<uint8_t> second;
    };

    PL_DSBuffer(std::shared_ptr<PL_DSOutput> output, const PL_DSBufferDescription& description,
                std::unique_ptr<PL_Voice> voice, std::unique_ptr<PL_SoundMemory> memory);
    ~PL_DSBuffer();
    PL_DSBuffer(const PL_DSBuffer&) = delete;
    PL_DSBuffer& operator=(const PL_DSBuffer&) = delete;

    PL_DSResult play(bool looping);
    PL_DSResult stop();
    PL_DSResult getStatus(bool& playing) const;
    PL_DSResult getCurrentPosition(Cursors& cursors) const;
    PL_DSResult setCurrentPosition(size_t position);

    PL_DSResult getFormat(PL_SoundFormat& format) const;
    PL_DSResult setFormat(const PL_SoundFormat& format);
    /// From -10000 to 0.
    PL_DSResult setVolume(int32_t volume);
    /// From -10000, which silences the right side, to 10000.
    PL_DSResult setPan(int32_t pan);

    /// The mixer plays on meanwhile, and hears what is written only from unlock() on.
    PL_DSResult lock(size_t offset, size_t bytes, Regions& regions);
    /// Takes the regions of lock(), or the parts of them that were written.
    PL_DSResult unlock(const Regions& regions);
    /// Makes a lost buffer usable again, and silent.
    PL_DSResult restore();

private:
    void mixInto(std::span<float> sum) override;
    [[nodiscard]] bool isLost() const;
    PL_DSResult setControl(uint32_t control, int32_t& setting, int32_t value, int32_t highest);

    const std::shared_ptr<PL_DSOutput> m_output;
    const uint32_t m_flags;
    const std::unique_ptr<PL_SoundMemory> m_memory;
    const std::unique_ptr<PL_Voice> m_voice; ///< Null in the primary buffer.
    std::vector<uint8_t> m_lockable;         ///< The copy of the ring that lock() lends.

    PL_SoundFormat m_format;
    std::vector<uint8_t> m_ring;
    size_t m_position = 0;
    bool m_playing = false;
    bool m_looping = false;
    int32_t m_volume = 0;
    int32_t m_pan = 0;
    PL_Gains m_gains;
    uint32_t m_lossesSeen;
};

class PL_EXPORT PL_DirectSound {
public:
    enum class Level { kNormal = 1, kPriority = 2 };

    /// kNoDriver when the mixer's device cannot be opened.
    static PL_DSResult create(std::unique_ptr<PL_DirectSound>& directSound);

    /// It takes priority to set the primary buffer's format.
    PL_DSResult setCooperativeLevel(const void* window, Level level);
    PL_DSResult createSoundBuffer(const PL_DSBufferDescription& description,
                                  std::unique_ptr<PL_DSBuffer>& buffer);

private:
    std::shared_ptr<PL_DSOutput> m_output;
};

/// Takes the memory of every buffer away, as another application can. They run on in silence, and cannot
/// be locked or started until they are restored.
PL_EXPORT void PL_loseSoundBuffers();
