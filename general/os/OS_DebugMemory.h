#pragma once

// A checking allocator for hunting overwrites where no sanitizer can run. Each block lies between two
// fences and remembers where it was made; allocations and releases are traced as "alloc" and "free".

#include <cstddef>
#include <cstdint>

constexpr uint32_t OS_MALLOC_MAGIC = 0xDEADDEAD;

/// The file names must be static texts.
[[nodiscard]] void* OS_debugMalloc(size_t size, const char* file, int line);
[[nodiscard]] void* OS_debugRealloc(void* block, size_t size, const char* file, int line);
[[nodiscard]] char* OS_debugStrdup(const char* text, const char* file, int line);

/// Names the place of the calling thread's next release.
void OS_debugSetFreeLocation(const char* file, int line);

/// Checks the block, overwrites and releases it. A block with a bad magic number is left alone.
void OS_debugFree(void* block);

/// Checks every live block; when all are sound it says so through OS_logRaw.
bool OS_debugCheckMemory();
