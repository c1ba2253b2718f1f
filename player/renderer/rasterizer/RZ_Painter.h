#pragma once

#include "general/os/OS_Debug.h"
#include "player/renderer/rasterizer/RZ_Canvas.h"
#include "player/renderer/rasterizer/RZ_Line.h"

/// Writes pixels for one combination of the rasterizer's modes. Painters have no state; there is one of
/// each, chosen when a mode changes. Their callers keep every pixel inside the frame.
class RZ_Painter {
public:
    /// The sub-samples in a pixel of a path.
    static constexpr int kFullCoverage = 16;

    [[nodiscard]] static const RZ_Painter& forColor(bool smooth, bool blending);
    /// These three need a texture that holds() their kind of texel.
    [[nodiscard]] static const RZ_Painter& forTexture(bool filtering, bool blending);
    [[nodiscard]] static const RZ_Painter& forGreyTexture(bool blending);
    [[nodiscard]] static const RZ_Painter& forModulatedTexture();

    virtual void paintRect(RZ_Canvas& canvas, const RZ_ImageArea& area) const = 0;
    /// Fills between the edges from row `y` on, for as many rows as `edge1` has steps; returns the next row.
    virtual int paintTrapezoid(RZ_Canvas& canvas, RZ_Line& edge1, RZ_Line& edge2, int y) const = 0;
    /// The pixels x0 to x1 - 1 on the border of a path, of which it covers so many sub-samples.
    virtual void paintCoverage(RZ_Canvas& canvas, int x0, int x1, int y, int coverage) const = 0;
    /// The pixels x0 to x1 - 1 inside a path.
    virtual void paintRun(RZ_Canvas& canvas, int x0, int x1, int y) const = 0;

protected:
    ~RZ_Painter() = default;

    /// The colour's alpha, scaled by a coverage.
    [[nodiscard]] static uint32_t coveredAlpha(const RZ_Canvas& canvas, int coverage)
    {
        return static_cast<uint32_t>(canvas.color.alpha * coverage + kFullCoverage / 2) / kFullCoverage;
    }

    /// The walk of paintTrapezoid(); `paintSpan` gets the span of each row and its pixels.
    template <RZ_Shading kShading, typename PaintSpan>
    static int forEachSpan(RZ_Canvas& canvas, RZ_Line& edge1, RZ_Line& edge2, int y, PaintSpan paintSpan)
    {
        for (const int end = y + edge1.nbSteps; y < end; ++y) {
            if (!OS_ASSERT_TEXT(y < canvas.height, "y < m_height"))
                break;
            if (const RZ_Line span = RZ_setupSpan(edge1, edge2, canvas.clip, kShading); span.nbSteps > 0)
                paintSpan(span, canvas.run(span.x.whole(), y, span.nbSteps));
            for (RZ_Line* edge : {&edge1, &edge2}) {
                edge->x.advance();
                if constexpr (kShading == RZ_Shading::kSmooth)
                    edge->advanceColor();
                if constexpr (kShading == RZ_Shading::kTextured)
                    edge->advanceTexel();
            }
        }
        return y;
    }
};
