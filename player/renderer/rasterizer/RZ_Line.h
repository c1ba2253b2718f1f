#pragma once

#include "player/renderer/rasterizer/RZ_Vertex.h"

#include <cstdint>

/// A 16.16 number. It has 64 bits because a scene may place a vertex far outside the frame.
using RZ_Fixed = int64_t;

inline constexpr RZ_Fixed kFixedOne = 1 << 16;

[[nodiscard]] constexpr RZ_Fixed RZ_toFixed(int64_t whole)
{
    return whole * kFixedOne;
}

[[nodiscard]] constexpr int RZ_floor(RZ_Fixed value)
{
    return static_cast<int>(value >> 16);
}

/// A value that changes by the same amount with every step.
struct RZ_Ramp {
    RZ_Fixed value = 0;
    RZ_Fixed step = 0;

    [[nodiscard]] int whole() const { return RZ_floor(value); }
    /// The top 8 bits of the fraction.
    [[nodiscard]] uint32_t fraction() const { return static_cast<uint32_t>(value >> 8) & 0xFF; }
    void advance(int64_t steps = 1) { value += step * steps; }
};

/// Walks a triangle's edge, a line or the span of one row, interpolating colour and texel coordinate.
struct RZ_Line {
    enum class Mode {
        kVertical = 1,   ///< One step a row inside the clip, without the last row.
        kMajorAxis = 2,  ///< One step a pixel of the longer extent, each inside the clip.
        kHorizontal = 3, ///< Not implemented.
    };

    /// Starts at the higher of the two vertices.
    void setup(const RZ_Vertex& p, const RZ_Vertex& q, const RE_Rectangle& clip, Mode mode, bool filtering);

    void advanceColor(int64_t steps = 1)
    {
        red.advance(steps);
        green.advance(steps);
        blue.advance(steps);
    }

    void advanceTexel(int64_t steps = 1)
    {
        s.advance(steps);
        t.advance(steps);
    }

    /// 0xAARRGGBB
    [[nodiscard]] uint32_t packedColor() const
    {
        const auto channel = [](const RZ_Ramp& ramp) { return std::clamp(ramp.whole(), 0, 255); };
        return RZ_Color{channel(red), channel(green), channel(blue), channel(alpha)}.packed();
    }

    RZ_Ramp x, y;
    RZ_Ramp red, green, blue, alpha;
    RZ_Ramp s, t;
    /// Steps left, or for a span its pixels; -1 when there is nothing to draw.
    int nbSteps = -1;

private:
    void setSteps(int count, const RZ_Vertex& from, const RZ_Vertex& to, bool filtering);
    void clipEdge(const RZ_Vertex& top, const RZ_Vertex& bottom, const RE_Rectangle& clip);
    void clipLine(const RZ_Vertex& top, const RZ_Vertex& bottom, const RE_Rectangle& clip);
};

/// What changes along a span.
enum class RZ_Shading { kFlat, kSmooth, kTextured };

/// The pixels of one row between two edges, inside the clip. The right edge's own column is left out.
[[nodiscard]] RZ_Line RZ_setupSpan(const RZ_Line& edge1, const RZ_Line& edge2, const RE_Rectangle& clip,
                                   RZ_Shading shading);

/// The textured span of a path's run.
[[nodiscard]] RZ_Line RZ_setupPathSpan(const RZ_Vertex& left, const RZ_Vertex& right);
