#include "player/renderer/freetype/TT_Face.h"

#include "general/util/UT_Numbers.h"

#include <cmath>
#include <cstdlib>

namespace {

/// Scenes choose the size, and a glyph's bitmap grows with its square.
constexpr int kLargestSize = 2048;
/// Roughly what an entry takes beside its pixels.
constexpr size_t kEntryBytes = 256;
/// At this many dots an inch, a point is a pixel.
constexpr FT_UInt kResolution = 72;

constexpr int kSixtyFourths = 64;
constexpr double kFixedOne = 65536;

/// Hinting that snaps outlines to whole pixels only up and down, as Cairo asks of FreeType under the usual
/// desktop setting (hint style "slight"). It leaves the glyphs' widths as designed and scales them by the
/// size to the 64th of a pixel, where TrueType's own hinting would set them at a whole number of pixels an
/// em, which makes text grow in steps and widens lines at small sizes by up to a pixel every four glyphs.
constexpr FT_Int32 kLoadFlags = FT_LOAD_TARGET_LIGHT;

constexpr int from26Dot6(FT_Pos value)
{
    return static_cast<int>(value >> 6);
}

constexpr float from16Dot16(FT_Fixed value)
{
    return static_cast<float>(static_cast<double>(value) / kFixedOne);
}

/// The pen's step, as the font designed it and without hinting, as Cairo sets glyphs unless it is asked to
/// round their metrics. A fixed-width face steps by its widest glyph.
float advanceOf(FT_Face face)
{
    if (FT_IS_FIXED_WIDTH(face))
        return from16Dot16(FT_MulDiv(face->max_advance_width, face->size->metrics.x_scale, kSixtyFourths));
    return from16Dot16(face->glyph->linearHoriAdvance);
}

/// Whether the bitmap is one byte a pixel without padding, as a grey texture is.
bool isPlainGrey(const FT_Bitmap& bitmap)
{
    return bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.pitch == static_cast<int>(bitmap.width);
}

/// Some fonts embed monochrome bitmaps for small sizes; their outlines serve instead.
bool loadGlyph(FT_Face face, FT_UInt index)
{
    if (FT_Load_Glyph(face, index, kLoadFlags) != FT_Err_Ok)
        return false;
    return face->glyph->format != FT_GLYPH_FORMAT_BITMAP || isPlainGrey(face->glyph->bitmap)
           || FT_Load_Glyph(face, index, kLoadFlags | FT_LOAD_NO_BITMAP) == FT_Err_Ok;
}

} // namespace

std::shared_ptr<TT_Face> TT_Face::open(FT_Library library, const std::string& path)
{
    auto opened = std::make_shared<TT_Face>();
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) != FT_Err_Ok)
        return nullptr;
    opened->m_face.reset(face);
    return opened;
}

TT_Size TT_Size::of(float width, float height)
{
    const auto sixtyFourths = [](float pixels) {
        return UT_saturate<int>(std::nearbyint(static_cast<double>(pixels) * kSixtyFourths));
    };
    return {sixtyFourths(width), sixtyFourths(height)};
}

std::optional<RE_Glyph> TT_Face::getGlyph(TT_Size size, uint8_t code)
{
    const std::tuple key(size.width, size.height, code);
    if (const auto cached = m_cache.find(key); cached != m_cache.end())
        return cached->second.glyph;

    std::optional<TT_GlyphEntry> entry = selectSize(size) ? render(code) : std::nullopt;
    if (!entry)
        return std::nullopt;
    m_cachedBytes += kEntryBytes + entry->glyph.pixels.size();
    return m_cache.try_emplace(key, std::move(*entry)).first->second.glyph;
}

void TT_Face::dropGlyphs()
{
    m_cache.clear();
    m_cachedBytes = 0;
}

std::optional<RE_FontExtent> TT_Face::getExtent(TT_Size size)
{
    if (!selectSize(size))
        return std::nullopt;
    const FT_Size_Metrics& metrics = m_face->size->metrics;
    const auto pixelsOf = [](FT_Pos length) {
        return UT_saturate<int>(std::ceil(static_cast<double>(std::abs(length)) / kSixtyFourths));
    };
    return RE_FontExtent{pixelsOf(metrics.ascender), pixelsOf(metrics.descender)};
}

bool TT_Face::selectSize(TT_Size size)
{
    if (m_size == size)
        return true;
    if (size.width > kLargestSize * kSixtyFourths || size.height > kLargestSize * kSixtyFourths)
        return false;
    const FT_Error error = FT_Set_Char_Size(m_face.get(), size.width, size.height, kResolution, kResolution);
    m_size = error == FT_Err_Ok ? std::optional(size) : std::nullopt;
    return m_size.has_value();
}

std::optional<TT_GlyphEntry> TT_Face::render(uint8_t code) const
{
    TT_GlyphEntry entry;
    FT_Face face = m_face.get();
    FT_Glyph image = nullptr;
    if (!loadGlyph(face, FT_Get_Char_Index(face, code)) || FT_Get_Glyph(face->glyph, &image) != FT_Err_Ok)
        return std::nullopt;
    // On success this frees the outline and puts the bitmap in its place.
    const FT_Error error = FT_Glyph_To_Bitmap(&image, FT_RENDER_MODE_NORMAL, nullptr, true);
    entry.bitmap.reset(image);
    if (error != FT_Err_Ok)
        return std::nullopt;

    const FT_BitmapGlyphRec& rendered = *reinterpret_cast<FT_BitmapGlyph>(image);
    const FT_Bitmap& bitmap = rendered.bitmap;
    const size_t area = size_t{bitmap.width} * bitmap.rows;
    if (area > 0 && !isPlainGrey(bitmap))
        return std::nullopt;

    entry.glyph = {
        .pixels = {bitmap.buffer, area},
        .width = static_cast<int>(bitmap.width),
        .rows = static_cast<int>(bitmap.rows),
        .pitch = bitmap.pitch,
        .advanceX = advanceOf(face),
        .advanceY = -from16Dot16(image->advance.y),
        .topBearing = from26Dot6(face->glyph->metrics.horiBearingY),
        .left = rendered.left,
        .top = rendered.top,
    };
    return entry;
}
