#pragma once

#include "player/renderer/RE_FontServer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

struct TT_Deleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
    void operator()(FT_Glyph glyph) const { FT_Done_Glyph(glyph); }
};

/// The em square, in 64ths of a pixel.
struct TT_Size {
    int width = 0;
    int height = 0;

    /// From pixels, rounded.
    [[nodiscard]] static TT_Size of(float width, float height);

    bool operator==(const TT_Size&) const = default;
};

/// A rendered character.
struct TT_GlyphEntry {
    std::unique_ptr<FT_GlyphRec, TT_Deleter> bitmap;
    RE_Glyph glyph; ///< Its pixels are the bitmap's.
};

/// An open font file with the glyphs that were rendered from it, at any size. All fonts loaded from the file
/// share it: a scene loads one for each place at which it shows a text, and a face is a quarter of a
/// megabyte.
class TT_Face {
public:
    /// Null when the file cannot be opened as a font.
    [[nodiscard]] static std::shared_ptr<TT_Face> open(FT_Library library, const std::string& path);

    /// The character, rendered now if need be; nothing when that fails.
    [[nodiscard]] std::optional<RE_Glyph> getGlyph(TT_Size size, uint8_t code);
    /// The bytes that the rendered characters take.
    [[nodiscard]] size_t getCachedBytes() const { return m_cachedBytes; }
    /// Frees the rendered characters, which any glyph handed out before points into.
    void dropGlyphs();
    [[nodiscard]] std::optional<RE_FontExtent> getExtent(TT_Size size);

private:
    [[nodiscard]] bool selectSize(TT_Size size);
    [[nodiscard]] std::optional<TT_GlyphEntry> render(uint8_t code) const;

    std::unique_ptr<FT_FaceRec, TT_Deleter> m_face;
    std::optional<TT_Size> m_size;                                  ///< That which FreeType is set to.
    std::map<std::tuple<int, int, uint8_t>, TT_GlyphEntry> m_cache; ///< By width, height and character.
    size_t m_cachedBytes = 0;
};
