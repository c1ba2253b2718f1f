/*
 * Renders the characters of one open font through FreeType and keeps the latest picture of each. A
 * size must have been accepted before a character can be had; opening sets a first one. Changing
 * the size touches no cached picture: each is compared with the current size when it is next asked
 * for, and rendered again if it differs.
 */
#include "player/renderer/freetype/TT_FontRecord.h"

#include "general/util/UT_Numbers.h"

#include <cmath>

namespace {

constexpr int kFirstSize = 12;
/// Scenes choose the size, and a glyph's bitmap grows with its square.
constexpr int kLargestSize = 2048;
/// At this many dots an inch, a point is a pixel.
constexpr FT_UInt kResolution = 72;

constexpr FT_F26Dot6 to26Dot6(int pixels)
{
    return FT_F26Dot6{pixels} * 64;
}

constexpr int from26Dot6(FT_Pos value)
{
    return static_cast<int>(value >> 6);
}

// Drops the fraction towards minus infinity: 0x18000, which is 1.5, gives 1, and -0x18000 gives
// -2.
constexpr int from16Dot16(FT_Pos value)
{
    return static_cast<int>(value >> 16);
}

/// Whether the bitmap is one byte a pixel without padding, as a grey texture is.
bool isPlainGrey(const FT_Bitmap& bitmap)
{
    return bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.pitch == static_cast<int>(bitmap.width);
}

/// Some fonts embed monochrome bitmaps for small sizes; their outlines serve instead.
bool loadGlyph(FT_Face face, FT_UInt index)
{
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != FT_Err_Ok)
        return false;
    return face->glyph->format != FT_GLYPH_FORMAT_BITMAP || isPlainGrey(face->glyph->bitmap)
           || FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP) == FT_Err_Ok;
}

} // namespace

std::unique_ptr<TT_FontRecord> TT_FontRecord::open(FT_Library library, const std::string& path)
{
    auto font = std::make_unique<TT_FontRecord>();
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != FT_Err_Ok)
        return nullptr;
    font->m_face.reset(face);
    font->setSize(kFirstSize, kFirstSize);
    return font;
}

void TT_FontRecord::setSize(int width, int height)
{
    // Cleared first, so that a size that is too large or that FreeType refuses leaves none, and
    // getEntry() returns null until a later size is accepted.
    m_size.reset();
    if (width <= kLargestSize && height <= kLargestSize
        && FT_Set_Char_Size(m_face.get(), to26Dot6(width), to26Dot6(height), kResolution, kResolution)
               == FT_Err_Ok)
        m_size = TT_Size{width, height};
}

void TT_FontRecord::setRotation(float angle)
{
    const auto cosine = UT_saturate<FT_Fixed>(std::cos(angle) * 65536.0);
    const auto sine = UT_saturate<FT_Fixed>(std::sin(angle) * 65536.0);
    m_transform = angle == 0 ? std::nullopt : std::optional(FT_Matrix{cosine, -sine, sine, cosine});
}

const TT_GlyphEntry* TT_FontRecord::getEntry(unsigned code)
{
    if (!m_size || code >= m_cache.size())
        return nullptr;
    std::unique_ptr<TT_GlyphEntry>& entry = m_cache[code];
    // Replacing the entry frees its old bitmap, so a pointer from an earlier call dies when the
    // same character is fetched at another size. A failed rendering stores null, and the next call
    // tries again.
    if (!entry || entry->size != *m_size)
        entry = render(code);
    return entry.get();
}

std::unique_ptr<TT_GlyphEntry> TT_FontRecord::render(unsigned code) const
{
    auto entry = std::make_unique<TT_GlyphEntry>();
    FT_Face face = m_face.get();
    FT_Glyph image = nullptr;
    if (!loadGlyph(face, FT_Get_Char_Index(face, code)) || FT_Get_Glyph(face->glyph, &image) != FT_Err_Ok)
        return nullptr;
    // On success this frees the outline and puts the bitmap in its place.
    const FT_Error error = FT_Glyph_To_Bitmap(&image, FT_RENDER_MODE_NORMAL, nullptr, true);
    // Taken over before the error is looked at: on failure the image is still the outline, which
    // has to be freed as well.
    entry->bitmap.reset(image);
    if (error != FT_Err_Ok)
        return nullptr;

    const FT_BitmapGlyphRec& rendered = *reinterpret_cast<FT_BitmapGlyph>(image);
    const FT_Bitmap& bitmap = rendered.bitmap;
    const size_t area = size_t{bitmap.width} * bitmap.rows;
    // A blank such as the space has no pixels, so its format does not matter.
    if (area > 0 && !isPlainGrey(bitmap))
        return nullptr;

    entry->size = *m_size;
    // The two advances differ in scale: the face's metrics are in 26.6, where 640 is ten pixels,
    // and the glyph's own advance is in 16.16, where 655360 is. The pixels are only a view into
    // the bitmap that the entry owns.
    entry->glyph = {
        .pixels = {bitmap.buffer, area},
        .width = static_cast<int>(bitmap.width),
        .rows = static_cast<int>(bitmap.rows),
        .pitch = bitmap.pitch,
        .advanceX = FT_IS_FIXED_WIDTH(face) ? from26Dot6(face->size->metrics.max_advance)
                                            : from16Dot16(image->advance.x),
        .advanceY = from16Dot16(-image->advance.y),
        .topBearing = from26Dot6(face->glyph->metrics.horiBearingY),
        .left = rendered.left,
        .top = rendered.top,
    };
    return entry;
}
