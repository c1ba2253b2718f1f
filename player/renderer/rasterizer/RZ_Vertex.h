#pragma once

#include "general/util/UT_Numbers.h"
#include "player/renderer/RE_Rectangle.h"

#include <algorithm>
#include <cstdint>

/// Positions and texel coordinates are limited to this magnitude, so that their differences fit an int and
/// their 16.16 arithmetic fits 64 bits.
inline constexpr int kMaxCoordinate = 1 << 29;

/// The longest mitre of a wide line, in widths, as in PostScript and Cairo: a join whose mitre would be
/// longer is bevelled. Such a turn is one where one plus the cosine of the angle between the two directions
/// is below 2 / limit^2.
inline constexpr double kMitreLimit = 10;
inline constexpr double kMitreCosineLimit = 2 / (kMitreLimit * kMitreLimit);

[[nodiscard]] constexpr int RZ_limit(int coordinate)
{
    return std::clamp(coordinate, -kMaxCoordinate, kMaxCoordinate);
}

/// Truncates toward zero, within the limit; NaN gives 0.
[[nodiscard]] constexpr int RZ_truncate(double coordinate)
{
    return RZ_limit(UT_saturate<int>(coordinate));
}

/// Channels from 0 to 255.
struct RZ_Color {
    int red = 0;
    int green = 0;
    int blue = 0;
    int alpha = 0;

    /// 0xAARRGGBB
    [[nodiscard]] constexpr uint32_t packed() const
    {
        return static_cast<uint32_t>(alpha) << 24 | static_cast<uint32_t>(red << 16 | green << 8 | blue);
    }
};

struct RZ_Vertex {
    int x = 0;
    int y = 0;
    RZ_Color color;
    int s = 0; ///< Texel column.
    int t = 0; ///< Texel row.
    bool edgeFlag = false;
    /// Where the vertex lies, in quarter pixels; only anti-aliased triangles are drawn from it.
    RE_Point fine;
    /// Where it lies on the texture, from 0 to 1 across it; anti-aliased triangles are mapped by it.
    float u = 0;
    float v = 0;

    [[nodiscard]] constexpr RE_Point position() const { return {x, y}; }
};

/// What the vertices between begin() and end() make.
enum class RZ_Primitive {
    kNone = 0,
    kLine = 1,
    kLines = 2,
    kLineStrip = 3,
    kLineLoop = 4,
    kTriangles = 18,
    kTriangleFan = 19,
    kQuad = 33,
    kPolygon = 48,
    kPoints = 64,
    kReserved = 66, ///< May be begun, but has no drawing.
};
