#pragma once

#include "general/mp4/MP4Status.h"

#include <new>

/// Logs a status other than kOk and kEndOfFile, and hands it back.
[[gnu::cold]] MP4Status MP4_logFailure(MP4Status status, const char* file, int line);

/// A failure that starts here: `return MP4_FAIL(kBadData);`.
#define MP4_FAIL(code) MP4_logFailure(MP4Status::code, __FILE_NAME__, __LINE__)

/// Returns early unless `expression` gives kOk. Each level logs, so the log shows the path of a failure.
#define MP4_TRY(expression)                                                                                  \
    do {                                                                                                     \
        if (const MP4Status tried = (expression); tried != MP4Status::kOk) [[unlikely]]                      \
            return MP4_logFailure(tried, __FILE_NAME__, __LINE__);                                           \
    } while (false)

/// Runs the body of an entry point, turning a failed allocation into its status.
template <class Body>
MP4Status MP4_guarded(Body&& body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return MP4_FAIL(kOutOfMemory);
    }
}
