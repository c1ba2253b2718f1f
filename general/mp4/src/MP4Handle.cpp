/*
 * Wraps vector operations so that a failed allocation comes back as a status.
 */
#include "general/mp4/MP4Handle.h"

#include <new>
#include <utility>

MP4Status MP4NewHandle(uint32_t size, MP4Handle& handle)
{
    // A fresh handle guarantees zeros and leaves the caller's bytes alone on failure.
    MP4Handle fresh;
    const MP4Status status = MP4SetHandleSize(fresh, size);
    if (status == MP4Status::kOk)
        handle = std::move(fresh);
    return status;
}

uint32_t MP4GetHandleSize(const MP4Handle& handle)
{
    return static_cast<uint32_t>(handle.size());
}

MP4Status MP4SetHandleSize(MP4Handle& handle, uint32_t size)
{
    try {
        // With the capacity secured here, resize cannot throw.
        handle.reserve(size);
    } catch (const std::bad_alloc&) {
        return MP4Status::kOutOfMemory;
    }
    handle.resize(size);
    return MP4Status::kOk;
}

void MP4DisposeHandle(MP4Handle& handle)
{
    handle = MP4Handle();
}
