#pragma once

#include <array>
#include <cstdint>

// The fixed BIFS access units that stand in for a scene in plain audio and video presentations (ISMA 1.0).
// Each replaces the scene by an OrderedGroup.

/// A Sound2D whose AudioSource plays "od:10".
inline constexpr std::array<uint8_t, 8> kAudioPlaceholderScene = {0xC0, 0x10, 0x12, 0x81,
                                                                  0x30, 0x2A, 0x05, 0x7C};

/// A Bitmap whose MovieTexture shows "od:20".
inline constexpr std::array<uint8_t, 11> kVideoPlaceholderScene = {0xC0, 0x10, 0x12, 0x61, 0x04, 0x88,
                                                                   0x50, 0x45, 0x05, 0x3F, 0x00};

/// Both.
inline constexpr std::array<uint8_t, 16> kAudioVideoPlaceholderScene = {
    0xC0, 0x10, 0x12, 0x81, 0x30, 0x2A, 0x05, 0x72, 0x61, 0x04, 0x88, 0x50, 0x45, 0x05, 0x3F, 0x00};
