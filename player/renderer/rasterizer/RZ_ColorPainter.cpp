/*
 * Paints rectangles, trapezoids, runs and partly covered pixels in one colour or a gradient.
 * RZ_Painter::forColor() turns two run-time flags into one of four instances of a template, so
 * shading and blending are decided outside the pixel loops. Rectangles, spans and runs end in
 * paintRow() or paintGradient(), while paintCoverage() blends by itself, since its weight also
 * depends on the coverage. The painters hold no state: colour, gradient and frame come from the
 * canvas.
 */
#include "player/renderer/rasterizer/RZ_Blend.h"
#include "player/renderer/rasterizer/RZ_Painter.h"
#include "player/renderer/rasterizer/RZ_RowKernels.h"

namespace {

template <RZ_Shading kShading, bool kBlending>
class ColorPainter final : public RZ_Painter {
public:
    // Uses the flat colour even in a smooth painter; the gradient is not consulted.
    void paintRect(RZ_Canvas& canvas, const RZ_ImageArea& area) const override
    {
        for (int y = area.y; y < area.y + area.height; ++y)
            paintRow(canvas.run(area.x, y, area.width), canvas.color.packed());
    }

    int paintTrapezoid(RZ_Canvas& canvas, RZ_Line& edge1, RZ_Line& edge2, int y) const override
    {
        return forEachSpan<kShading>(
            canvas, edge1, edge2, y, [&](const RZ_Line& span, std::span<uint32_t> pixels) {
                if constexpr (kShading == RZ_Shading::kSmooth)
                    paintGradient(pixels, span);
                else // Blending takes the current colour, and only an opaque span that of its vertex.
                    paintRow(pixels, kBlending ? canvas.color.packed() : span.packedColor());
            });
    }

    // Needs x0 <= x1, because the difference becomes an unsigned length.
    void paintCoverage(RZ_Canvas& canvas, int x0, int x1, int y, int coverage) const override
    {
        // Without blending, coverage is scaled so that the weight never passes kFullWeight, the
        // most that RZ_blend8() accepts.
        const uint32_t weight = kBlending ? coveredAlpha(canvas, coverage)
                                          : static_cast<uint32_t>(coverage) * (kFullWeight / kFullCoverage);
        const std::span<uint32_t> pixels = canvas.run(x0, y, x1 - x0);
        if constexpr (kShading == RZ_Shading::kSmooth) {
            const RZ_Gradient& gradient = canvas.gradient;
            for (int x = x0; x < x1; ++x) {
                const auto channel = [&](const RZ_Plane& plane) {
                    // Border pixels can lie beyond the shape, where the plane runs past its corner
                    // values, so the value is held between them.
                    return UT_saturate<int>(plane.heldAt(x, y));
                };
                const uint32_t color =
                    RZ_Color{channel(gradient.red), channel(gradient.green), channel(gradient.blue)}.packed();
                pixels[x - x0] = RZ_blend8(pixels[x - x0], color, weight);
            }
        } else if (pixels.size() == 1) { // By far the most common length, and not worth a kernel's set-up.
            pixels[0] = RZ_blend8(pixels[0], canvas.color.packed(), weight);
        } else {
            RZ_blendRow(pixels, canvas.color.packed(), weight);
        }
    }

    void paintRun(RZ_Canvas& canvas, int x0, int x1, int y) const override
    {
        if constexpr (kShading == RZ_Shading::kSmooth) {
            // Builds a start and a step per pixel, which replaces evaluating the plane at each x.
            // Both are held within 1024 either way to keep the fixed-point numbers small; a step
            // of 1024 already crosses the whole range of a channel in one pixel.
            const auto ramp = [&](const RZ_Plane& plane) {
                const auto fixed = [](double value) {
                    return UT_saturate<RZ_Fixed>(std::clamp(value, -1024.0, 1024.0) * kFixedOne);
                };
                return RZ_Ramp{fixed(plane.valueAt(x0, y)), fixed(plane.dx)};
            };
            RZ_Line span;
            span.red = ramp(canvas.gradient.red);
            span.green = ramp(canvas.gradient.green);
            span.blue = ramp(canvas.gradient.blue);
            span.alpha.value = RZ_toFixed(canvas.color.alpha);
            paintGradient(canvas.run(x0, y, x1 - x0), span);
        } else {
            paintRow(canvas.run(x0, y, x1 - x0), canvas.color.packed());
        }
    }

private:
    // When blending, the top byte of the colour is the weight: 0x80FF0000 blends red at 128 of
    // 256.
    static void paintRow(std::span<uint32_t> pixels, uint32_t color)
    {
        if constexpr (kBlending)
            RZ_blendRow(pixels, color, color >> 24);
        else
            RZ_fillRow(pixels, color);
    }

    // Takes the span by value, because advancing its colour must not disturb the caller's. Alpha
    // is read once, so one weight serves the whole run. Without blending the packed colour
    // replaces the entire word, top byte included, whereas RZ_blend8() keeps the frame's top byte.
    static void paintGradient(std::span<uint32_t> pixels, RZ_Line span)
    {
        const int alpha = span.alpha.whole();
        for (uint32_t& pixel : pixels) {
            const uint32_t color = span.packedColor();
            pixel = kBlending ? RZ_blend8(pixel, color, static_cast<uint32_t>(alpha)) : color;
            span.advanceColor();
        }
    }
};

// Each combination has one constant instance that lives as long as the program, so callers may
// keep the reference and share it.
template <RZ_Shading kShading, bool kBlending>
const RZ_Painter& painter()
{
    static constexpr ColorPainter<kShading, kBlending> kPainter;
    return kPainter;
}

} // namespace

const RZ_Painter& RZ_Painter::forColor(bool smooth, bool blending)
{
    if (smooth)
        return blending ? painter<RZ_Shading::kSmooth, true>() : painter<RZ_Shading::kSmooth, false>();
    return blending ? painter<RZ_Shading::kFlat, true>() : painter<RZ_Shading::kFlat, false>();
}
