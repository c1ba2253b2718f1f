#pragma once

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

/// Truncates towards zero; a value beyond the range gives its nearest end, and NaN gives 0.
/// A plain cast is undefined for those, and scenes and files can supply them all.
template <std::integral Integer>
[[nodiscard]] constexpr Integer UT_saturate(double value)
{
    using Limits = std::numeric_limits<Integer>;
    if (value >= static_cast<double>(Limits::max()))
        return Limits::max();
    if (value > static_cast<double>(Limits::min()))
        return static_cast<Integer>(value);
    return value < 0.0 ? Limits::min() : Integer{0};
}

/// The last tick of a time scale that a clock at `seconds` has reached: a time stamp is due once the clock
/// stands at it, not half a tick before. A time that misses a tick only by the rounding of a double, as a
/// sum or multiple of steps may, has reached it.
[[nodiscard]] inline int64_t UT_ticksReached(double seconds, uint32_t timeScale)
{
    constexpr double kRounding = 1e-12;
    const double ticks = seconds * timeScale;
    return UT_saturate<int64_t>(std::floor(ticks + std::abs(ticks) * kRounding + kRounding));
}

/// Rounds up to a multiple of `step`.
template <std::integral Integer>
[[nodiscard]] constexpr Integer UT_roundUp(Integer value, std::type_identity_t<Integer> step)
{
    return (value + step - 1) / step * step;
}

/// The big-endian number at the start of the bytes, which the caller knows to be long enough.
template <std::unsigned_integral Integer>
[[nodiscard]] constexpr Integer UT_loadBigEndian(std::span<const uint8_t> bytes)
{
    Integer value = 0;
    for (size_t i = 0; i < sizeof(Integer); ++i)
        value = static_cast<Integer>(value << 8 | bytes[i]);
    return value;
}

template <std::unsigned_integral Integer>
constexpr void UT_storeBigEndian(std::span<uint8_t> bytes, Integer value)
{
    for (size_t i = 0; i < sizeof(Integer); ++i)
        bytes[i] = static_cast<uint8_t>(value >> 8 * (sizeof(Integer) - 1 - i));
}
