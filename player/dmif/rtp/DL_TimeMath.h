#pragma once

#include <algorithm>
#include <cstdint>

/// Media times are kept within this bound, so that sums and differences of a few of them cannot overflow.
inline constexpr int64_t DL_kMaxMediaTime = int64_t{1} << 60;

[[nodiscard]] constexpr int64_t DL_clampTime(int64_t time)
{
    return std::clamp(time, -DL_kMaxMediaTime, DL_kMaxMediaTime);
}

/// `value * multiplier / divisor`, truncated, without overflow; 0 for a divisor of 0.
[[nodiscard]] constexpr int64_t DL_rescale(int64_t value, uint64_t multiplier, uint32_t divisor)
{
    __extension__ using Wide = __int128;
    if (divisor == 0)
        return 0;
    const Wide result = Wide{value} * multiplier / divisor;
    return static_cast<int64_t>(std::clamp<Wide>(result, -DL_kMaxMediaTime, DL_kMaxMediaTime));
}

/// Undoes the wrapping of a counter that is `bits` wide: the number nearest to `expected` whose low bits are
/// those of `value`. A counter without a width, or too wide to wrap, is taken as it is.
[[nodiscard]] constexpr int64_t DL_unwrap(uint64_t value, unsigned bits, int64_t expected)
{
    if (bits == 0 || bits >= 64)
        return static_cast<int64_t>(value);
    const uint64_t cycle = uint64_t{1} << bits;
    const uint64_t low = value & (cycle - 1);
    const uint64_t expectedLow = static_cast<uint64_t>(expected) & (cycle - 1);
    uint64_t result = static_cast<uint64_t>(expected) - expectedLow + low;
    if (low < expectedLow && expectedLow - low >= cycle / 2)
        result += cycle;
    else if (low > expectedLow && low - expectedLow >= cycle / 2)
        result -= cycle;
    return static_cast<int64_t>(result);
}
