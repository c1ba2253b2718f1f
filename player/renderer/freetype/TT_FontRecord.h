#pragma once

#include "player/renderer/RE_FontServer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <array>
#include <memory>
#include <optional>
#include <string>

struct TT_Deleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
    void operator()(FT_Glyph glyph) const { FT_Done_Glyph(glyph); }
};

/// The size of the em square in pixels.
struct TT_Size {
    int width = 0;
    int height = 0;

    bool operator==(const TT_Size&) const = default;
};

/// A character as it was last rendered.
struct TT_GlyphEntry {
    TT_Size size;
    std::unique_ptr<FT_GlyphRec, TT_Deleter> bitmap;
    RE_Glyph glyph; ///< Its pixels are the bitmap's.
};

/// An open font with its current size and one cached glyph for each character. Owned by the font server.
class TT_FontRecord {
public:
    /// Null when the file cannot be opened as a font.
    [[nodiscard]] static std::unique_ptr<TT_FontRecord> open(FT_Library library, const std::string& path);

    void setSize(int width, int height);
    void setRotation(float angle);

    /// The character at the current size, rendered now if need be; null when that fails.
    [[nodiscard]] const TT_GlyphEntry* getEntry(unsigned code);

private:
    [[nodiscard]] std::unique_ptr<TT_GlyphEntry> render(unsigned code) const;

    std::unique_ptr<FT_FaceRec, TT_Deleter> m_face;
    std::optional<TT_Size> m_size; ///< Nothing while the size asked for cannot be rendered.
    std::optional<FT_Matrix> m_transform;
    std::array<std::unique_ptr<TT_GlyphEntry>, 256> m_cache;
};
