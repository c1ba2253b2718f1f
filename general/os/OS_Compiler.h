#pragma once

/// Has the compiler check a printf format against its arguments (positions count from 1).
#define OS_PRINTF(formatPosition, firstArgument)                                                             \
    __attribute__((format(printf, formatPosition, firstArgument)))

/// Compiles a hot loop once for the baseline and once for AVX2, and picks one when the library loads.
/// The sanitizers' run-time is not ready that early, so they get the baseline only.
#if defined(__x86_64__) && !defined(__clang__) && !defined(LUMISTO_SANITIZED)
#define OS_TARGET_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define OS_TARGET_CLONES
#endif
