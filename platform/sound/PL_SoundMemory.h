#pragma once

#include "platform/PL_Export.h"

#include <cstddef>
#include <memory>

/// A share of the memory that the process allows its sound buffers, given back when this goes. A scene
/// chooses both their number and their length. Any thread may use it.
class PL_EXPORT PL_SoundMemory {
public:
    /// Six minutes in the mixer's own format.
    static constexpr size_t kMostForOneSound = size_t{64} << 20;
    static constexpr size_t kMostForAllSounds = 4 * kMostForOneSound;

    /// Null when that is more than one sound may have, or than is left.
    [[nodiscard]] static std::unique_ptr<PL_SoundMemory> reserve(size_t bytes);

    PL_SoundMemory() = default;
    ~PL_SoundMemory();
    PL_SoundMemory(const PL_SoundMemory&) = delete;
    PL_SoundMemory& operator=(const PL_SoundMemory&) = delete;

private:
    size_t m_bytes = 0;
};
