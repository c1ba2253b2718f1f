#pragma once

#include "general/mp4/MP4Status.h"
#include "general/os/OS_Status.h"

/// A status of the ISO media file library as a status of the player.
constexpr OS_Status MP4ErrorToResult(MP4Status status)
{
    const auto code = static_cast<int64_t>(status);
    if (status == MP4Status::kEndOfFile)
        return kMP4EndOfFile;
    return code < 0 ? OS_statusAt(kMP4EndOfFile, static_cast<uint32_t>(-code)) : static_cast<OS_Status>(code);
}

/// OS_TRY for a call of the library in a function that returns an OS_Status.
#define DL_TRY_MP4(...) OS_TRY(MP4ErrorToResult(__VA_ARGS__))
