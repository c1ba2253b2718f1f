#pragma once

#include "platform/PL_Export.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

/// Something that the mixer plays. Whatever mixInto() touches is guarded by PL_Mixer::lock().
class PL_EXPORT PL_SoundSource {
public:
    /// Adds the next frames to a stereo sum in the range of 16-bit samples. Must not allocate.
    virtual void mixInto(std::span<float> sum) = 0;

protected:
    ~PL_SoundSource() = default;
};

/// The sound output of the process: sums its sources into 44100 Hz 16-bit stereo. render() is its only
/// clock, and is called by SDL's audio thread while anybody holds the device. Any thread may use it.
class PL_EXPORT PL_Mixer {
public:
    static constexpr int32_t kRate = 44100;
    static constexpr size_t kChannels = 2;
    /// What the device asks for at a time. Play cursors move in these steps, and much larger ones would
    /// look like drift.
    static constexpr size_t kStepFrames = 512;

    class Device;
    /// Keeps the device open and running.
    using DeviceHandle = std::shared_ptr<Device>;

    [[nodiscard]] static PL_Mixer& get();

    /// Null when there is no device, or something else in the process has SDL's only one.
    [[nodiscard]] DeviceHandle openDevice();
    /// For a caller that will render() by itself: while the handle lives, openDevice() shares it and opens
    /// nothing. Null when the real device is open already.
    [[nodiscard]] DeviceHandle takeOverDevice();

    void add(PL_SoundSource& source);
    /// Once this returns, the source is not being mixed and never will be again.
    void remove(PL_SoundSource& source);
    [[nodiscard]] std::unique_lock<std::mutex> lock() { return std::unique_lock(m_mutex); }

    /// Moves every source on by the frames that fit the output.
    void render(std::span<int16_t> output);

    /// How often render() has been called: the device's own clock, which a caller that waits for the device
    /// to have played something judges by, rather than by the system's.
    [[nodiscard]] uint64_t renders();
    /// Waits until render() has been called since renders() answered `seen`; false when it was not within
    /// `timeout`.
    [[nodiscard]] bool waitForRender(uint64_t seen, std::chrono::milliseconds timeout);

private:
    PL_Mixer() = default;

    std::mutex m_mutex;
    std::vector<PL_SoundSource*> m_sources;

    /// Apart from the mutex above, so that a waiter never holds up the device.
    std::mutex m_renderMutex;
    std::condition_variable m_rendered;
    uint64_t m_renders = 0;

    /// Not the mutex above, which the audio thread needs before it can end.
    std::mutex m_deviceMutex;
    size_t m_deviceUsers = 0;
    bool m_realDevice = false;
};
