#pragma once

#include <cstdint>

/// The result of a call of the ISO media file library. Every value but kOk and kEndOfFile is logged under the
/// category "mp4err" by each function that it passes through.
enum class [[nodiscard]] MP4Status : int32_t{
    kOk = 0,
    kEndOfFile = 1, ///< Not a failure: there is no further sample.
    kFileNotFound = -1,
    kBadParameter = -2,
    kOutOfMemory = -3,
    kIoError = -4, ///< A read past the end of the source, or a write past a calculated size.
    kLargeAtomsNotSupported = -5,
    kBadData = -6, ///< Sizes that do not add up, or a second child where only one is allowed.
    kVersionNotSupported = -7,
    kInvalidMedia = -8, ///< Well-formed, but something that the call needs is missing or of the wrong kind.
    kDataEntryTypeNotSupported = -100,
    kQuickTimeAtomsNotSupported = -500,
    kNotImplemented = -1000,
};
