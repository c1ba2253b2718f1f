#pragma once

#include <cstddef>
#include <cstdint>

// Bounds the C heap of one shared library that offers no allocator hook of its own.
//
// The library's imports of malloc, calloc, realloc, free, strdup and operator new and delete are redirected
// to wrappers that count the usable size of every block it takes and gives back, and that refuse, as an
// allocator out of memory does, a block that would take the count past the bound. The wrappers call what
// the imports were bound to before, so a sanitizer's allocator stays in place. The count is lock-free: any
// thread of the library may allocate. The imports are the entries of its global offset table that its
// relocations name, found through the loader's list of objects and the library's dynamic section; where the
// loader has made them read-only after relocation, their page is writable only while one is written.
//
// A library that survives a failed malloc fails softly at the bound. Since some of its work cannot unwind
// from a small failed block, a request of OS_SMALL_ALLOCATION bytes or less is refused only past an eighth
// more than the bound. A block that the library frees but did not take through the wrappers (it was taken
// before the redirection, or by a library that it called) lowers the count by what it holds, never below 0.
// Throwing operator new is counted and never refused: the library may not expect its exception.
//
// One library at a time. Installing and removing are not safe against the library's own threads, so they
// come before it starts them and after it has ended them.

constexpr size_t OS_SMALL_ALLOCATION = 64 << 10;

/// Redirects the imports of the loaded library that holds `address`; false, with nothing changed, when it
/// is not found or one of its imports cannot be written.
[[nodiscard]] bool OS_boundAllocations(const void* address, size_t bound);
/// The imports get their former targets back, unless something else has changed them since.
void OS_unboundAllocations();

void OS_setAllocationBound(size_t bound);
/// Bytes that the library holds, as far as the wrappers have seen.
[[nodiscard]] size_t OS_getBoundedBytes();
/// Blocks that have been refused since installation, rising and never reset.
[[nodiscard]] uint64_t OS_getAllocationRefusals();
