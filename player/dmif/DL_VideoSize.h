#pragma once

#include <cstdint>
#include <optional>
#include <span>

class DL_Channel;

/// What the header of a rectangular video object layer (ISO/IEC 14496-2) says about its pictures.
struct DL_VideoSize {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t timeIncrementResolution = 0;
};

/// Reads the first video object layer header in `bytes`. Empty when there is none, or when it is cut short or
/// describes anything but rectangular pictures.
[[nodiscard]] std::optional<DL_VideoSize> DL_DetectVideoSize(std::span<const uint8_t> bytes);

/// Reads the size of a still picture from its frame header: the SOF segment of a JPEG picture (ISO/IEC
/// 10918-1), or the SIZ segment of a JPEG 2000 codestream (ISO/IEC 15444-1), bare or in a JP2 file. Empty
/// when the bytes are none of these, or end before the size.
[[nodiscard]] std::optional<DL_VideoSize> DL_DetectPictureSize(std::span<const uint8_t> picture);

/// Takes the picture size from the decoder specific info of a visual stream. When that gives none, warns that
/// the arguments keep their values.
bool DL_DetectVideoSize(std::span<const uint8_t> decoderSpecificInfo, uint32_t& width, uint32_t& height);

/// The same for a channel; false, without a warning, unless it is visual and has decoder specific info.
bool DL_DetectVideoSize(const DL_Channel& channel, uint32_t& width, uint32_t& height);
