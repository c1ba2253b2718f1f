#pragma once

#include "lumisto/status.h"
#include "lumisto/status_messages.h"

#include <new>

/// Returns the status of the expression from the calling function unless it means success. It serves
/// every status type whose zero value is success.
#define OS_TRY(...)                                                                                          \
    do {                                                                                                     \
        if (const auto tryStatus = (__VA_ARGS__); tryStatus != decltype(tryStatus){})                        \
            return tryStatus;                                                                                \
    } while (false)

/// Runs the body of an entry point or a thread, turning exhausted memory into its status.
template <typename Body>
OS_Status OS_guarded(Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
}

/// The code at a distance from one of the bases, such as kRTSPResponseBase.
constexpr OS_Status OS_statusAt(OS_Status base, uint32_t offset)
{
    return static_cast<OS_Status>(base + offset);
}

/// The current errno as kFileNotFound, kOutOfMemory or kIoError.
OS_Status OS_errorFromErrno();

/// The answer of an operation that a class does not offer.
constexpr OS_Status OS_notImplemented()
{
    return kNotImplemented;
}
