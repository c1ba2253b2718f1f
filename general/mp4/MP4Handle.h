#pragma once

#include "general/mp4/MP4Status.h"

#include <cstdint>
#include <vector>

/// The resizable byte block that the library fills for its callers. It is an ordinary value: declare one,
/// pass it, and reuse it, for it keeps its allocation when it shrinks. The calls below report lack of memory
/// as a status.
using MP4Handle = std::vector<uint8_t>;

/// Replaces `handle` by `size` zero bytes.
MP4Status MP4NewHandle(uint32_t size, MP4Handle& handle);

[[nodiscard]] uint32_t MP4GetHandleSize(const MP4Handle& handle);

/// Keeps the leading bytes. The allocation grows to exactly `size`, so a handle that carries a stream of
/// access units settles at the size of the largest. On failure the handle is unchanged.
MP4Status MP4SetHandleSize(MP4Handle& handle, uint32_t size);

/// Gives the allocation back ahead of the handle's destruction.
void MP4DisposeHandle(MP4Handle& handle);
