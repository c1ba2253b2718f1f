#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

/// The id that names no font. Every font operation accepts it.
inline constexpr int kNoFont = -1;

/// A rendered character. Its bitmap is set on whole pixels; the pen's step is exact.
struct RE_Glyph {
    /// Coverage from 0 to 255, top row first; valid until the font is released or another glyph is asked for.
    std::span<const uint8_t> pixels;
    int width = 0;
    int rows = 0;
    int pitch = 0;
    float advanceX = 0; ///< Pixels to the next pen position, with their fraction.
    float advanceY = 0;
    int topBearing = 0;
    int left = 0; ///< From the pen to the bitmap's left edge.
    int top = 0;  ///< From the baseline up to the bitmap's top edge.
};

/// The pixel box of a glyph relative to the pen, with y growing upwards.
struct RE_GlyphBox {
    int xMin = 0;
    int yMin = 0;
    int xMax = 0;
    int yMax = 0;
};

/// How far the font's lines reach above and below their baseline, in whole pixels (rounded up), as its
/// designer set them: the ascender and the depth of the descender.
struct RE_FontExtent {
    int ascent = 0;
    int descent = 0;
};

/// Turns Latin-1 characters into grey bitmaps. Owned by the graphic renderer; host thread only.
class RE_FontServer {
public:
    virtual ~RE_FontServer() = default;

    /// Opens a font file at 12 pixels and returns a new id for it, or kNoFont.
    [[nodiscard]] virtual int load(std::string_view fileName) = 0;
    virtual void release(int fontId) = 0;

    /// Sets the size of the em square in pixels, to the nearest 64th rather than the whole pixel below, so
    /// that text follows its size on the screen.
    virtual void setSize(int fontId, float width, float height) = 0;
    /// Records a rotation in radians. Glyphs are rendered upright all the same.
    virtual void setTransform(int fontId, float angle) = 0;

    /// Nothing for an unknown font, a code above 255, or a glyph that cannot be rendered at the font's size.
    [[nodiscard]] virtual std::optional<RE_Glyph> getGlyph(int fontId, unsigned code) = 0;
    [[nodiscard]] virtual std::optional<RE_GlyphBox> getGlyphMetrics(int fontId, unsigned code) = 0;
    /// Nothing for an unknown font or one that cannot be set to its size.
    [[nodiscard]] virtual std::optional<RE_FontExtent> getExtent(int fontId) = 0;
};
