/*
 * Writes one "mp4err" line for a real failure, carrying the position where the macro was used.
 */
#include "general/mp4/src/MP4Failure.h"

#include "general/os/OS_Debug.h"

MP4Status MP4_logFailure(MP4Status status, const char* file, int line)
{
    if (status != MP4Status::kOk && status != MP4Status::kEndOfFile)
        OS_logError("mp4err", file, line, "MP4 failure: err=%d", static_cast<int>(status));
    return status;
}
