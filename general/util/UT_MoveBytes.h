#pragma once

#include <cstddef>

/// What memmove does, at the speed of memcpy wherever the two ranges lie. libc's string copy slows down
/// tenfold on some processors when the destination lies a few bytes past the source modulo a page, which
/// two pictures side by side easily do; this copies forward in blocks of vector moves instead, and leaves
/// only overlapping ranges to memmove.
void UT_moveBytes(void* destination, const void* source, size_t size);
