#pragma once

#include "player/renderer/rasterizer/RZ_BoundingBox.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>

class RE_GraphicRenderer;
class RZ_EdgeList;

/// Fills, outlines and hit-tests a path of lines and curves, with 4 x 4 supersampling when anti-aliased.
///
///     if (path.fillPath(renderer, points, codes)) {
///         path.setBounds(renderer, shapeBox);
///         path.paint(renderer);
///     }
///
/// Points are (x, y) pairs in the renderer's current coordinates. The path starts at the first point, and
/// each code takes the next ones: 0 moves to a point, 1 draws a line to it, 2 draws a cubic Bézier curve over
/// three points, 3 (stop) is refused, and any other code is skipped.
///
/// Owned by the scene object that draws the path; it keeps no reference to the renderer. Host thread only.
class RZ_PathRasterizer {
public:
    RZ_PathRasterizer();
    ~RZ_PathRasterizer();

    /// To be set before fillPath() or strokePath().
    void setAntialias(bool on) { m_antialias = on; }
    /// Whether the renderer's texture is stretched over the shape's box; to be set before setBounds().
    void setTextured(bool on) { m_textured = on; }
    /// Bytes that a path may take to prepare and paint, all told. A path that needs more is refused, and
    /// isTooLarge() says so.
    void setStorageLimit(size_t bytes) { m_storageLimit = bytes; }
    [[nodiscard]] bool isTooLarge() const { return m_tooLarge; }
    /// About what the prepared paths and the arrays that paint them take.
    [[nodiscard]] size_t getStorageBytes() const;

    /// Rasterizer units in a pixel.
    [[nodiscard]] int getScale() const { return m_antialias ? 4 : 1; }

    /// Prepares the inside of the path by the even-odd rule; every subpath is closed. False when the codes
    /// do not fit the points, or a coordinate needs more than 16 bits: the caller must draw another way.
    [[nodiscard]] bool fillPath(const RE_GraphicRenderer& renderer, std::span<const float> points,
                                std::span<const int32_t> codes);
    /// Prepares the outline at the renderer's line width, with mitred joins and flat ends. False as above.
    [[nodiscard]] bool strokePath(const RE_GraphicRenderer& renderer, std::span<const float> points,
                                  std::span<const int32_t> codes);

    /// Widens the box of a path, in frame pixels, to hold its outline.
    static void growByLineWidth(const RE_GraphicRenderer& renderer, RZ_BoundingBox& box);

    /// Limits painting to the shape's box in frame pixels, the renderer's clip and its frame.
    void setBounds(const RE_GraphicRenderer& renderer, const RZ_BoundingBox& shapeBox);
    /// Paints what was prepared last with the renderer's colour, texture and blending. May be repeated.
    void paint(RE_GraphicRenderer& renderer);

    /// Whether a point in rasterizer units lies in the path of the last fillPath().
    [[nodiscard]] bool contains(int x, int y) const;

private:
    struct State;

    enum class Outline : uint8_t { kBuilt, kRefused, kTooFar, kTooLarge };

    /// Whether the path just read was refused for its storage, which is then given back.
    [[nodiscard]] bool dropIfTooLarge(bool tooManySegments, RZ_EdgeList& edges);

    /// As strokePath(), in units of 1 / `scale` pixel; kTooFar when a coordinate needs more than 16 bits.
    [[nodiscard]] Outline strokeAtScale(const RE_GraphicRenderer& renderer, std::span<const float> points,
                                        std::span<const int32_t> codes, int scale);

    bool m_antialias = false;
    bool m_textured = false;
    size_t m_storageLimit = std::numeric_limits<size_t>::max();
    bool m_tooLarge = false;
    std::unique_ptr<State> m_state;
};
