/*
 * Hands out fonts by number and draws their characters through faces shared by path. Loading tries
 * the candidate paths in turn, and the first that opens gets a record in a free slot. The records
 * own the faces, while the map by path only watches them, so a face closes with its last font.
 * Fetching a character passes the record's size to the face, which renders or finds it, and the
 * growth of the face's cache is added to a common count.
 */
#include "player/renderer/freetype/TT_FontServer.h"

#include "general/os/OS_Debug.h"
#include "general/util/UT_Numbers.h"
#include "player/renderer/freetype/TT_Face.h"
#include "player/renderer/freetype/TT_FontPaths.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

/// The rendered characters of all faces together, beyond which they start afresh. A glyph's bitmap grows with
/// the square of its size: at 2048 pixels a capital takes 3 MB.
constexpr size_t kMostCachedBytes = size_t{32} << 20;

} // namespace

struct TT_FontRecord {
    std::shared_ptr<TT_Face> face;
    TT_Size size = TT_Size::of(12, 12);
    std::optional<FT_Matrix> transform;
};

void TT_FontServer::LibraryDeleter::operator()(FT_Library library) const
{
    FT_Done_FreeType(library);
}

TT_FontServer::TT_FontServer()
{
    // Without a library, opening a face fails like a missing file.
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) == FT_Err_Ok)
        m_library.reset(library);
}

// Defined here, where the records are a complete type. Members die in reverse order of
// declaration, so the fonts close their faces before the library goes; the other way round,
// FreeType would free the faces first.
TT_FontServer::~TT_FontServer() = default;

int TT_FontServer::load(std::string_view fileName)
{
    for (const std::string& path : TT_getFontPaths(fileName)) {
        if (std::shared_ptr<TT_Face> face = openFace(path))
            return add(std::make_unique<TT_FontRecord>(TT_FontRecord{.face = std::move(face)}));
    }
    OS_LOG_ERROR("load", "%.*s font not found on this system", OS_VIEW_ARGS(fileName));
    return kNoFont;
}

std::shared_ptr<TT_Face> TT_FontServer::openFace(const std::string& path)
{
    // An expired entry counts as unknown and is overwritten once the path opens again. Failures
    // are not remembered, so a missing file is tried anew at each load.
    if (const auto known = m_faces.find(path); known != m_faces.end() && !known->second.expired())
        return known->second.lock();
    std::shared_ptr<TT_Face> face = TT_Face::open(m_library.get(), path);
    if (face)
        m_faces[path] = face;
    return face;
}

int TT_FontServer::add(std::unique_ptr<TT_FontRecord> font)
{
    // With ids 0 to 2 taken, releasing 1 moves the start back to 1. The next load gets 1, and the
    // one after it walks past 2 and appends 3.
    while (m_searchStart < m_fonts.size() && m_fonts[m_searchStart])
        ++m_searchStart;
    if (m_searchStart == m_fonts.size())
        m_fonts.emplace_back();
    m_fonts[m_searchStart] = std::move(font);
    return static_cast<int>(m_searchStart);
}

void TT_FontServer::release(int fontId)
{
    if (!find(fontId)) {
        OS_LOG_WARNING("TT_Server", "not releasing font id=%d because bad ID or NULL slot", fontId);
        return;
    }
    const auto slot = static_cast<size_t>(fontId);
    m_fonts[slot].reset();
    m_searchStart = std::min(m_searchStart, slot);
}

void TT_FontServer::setSize(int fontId, float width, float height)
{
    if (TT_FontRecord* font = find(fontId))
        font->size = TT_Size::of(width, height);
}

void TT_FontServer::setTransform(int fontId, float angle)
{
    const auto cosine = UT_saturate<FT_Fixed>(std::cos(angle) * 65536.0);
    const auto sine = UT_saturate<FT_Fixed>(std::sin(angle) * 65536.0);
    if (TT_FontRecord* font = find(fontId))
        font->transform = angle == 0 ? std::nullopt : std::optional(FT_Matrix{cosine, -sine, sine, cosine});
}

std::optional<RE_Glyph> TT_FontServer::getGlyph(int fontId, unsigned code)
{
    const TT_FontRecord* font = find(fontId);
    if (!font || !std::in_range<uint8_t>(code))
        return std::nullopt;
    // Must come before the rendering, or it could free the very glyph about to be returned. Glyphs
    // from earlier calls may still lose their pixels here.
    keepGlyphsWithinBound();
    TT_Face& face = *font->face;
    const size_t before = face.getCachedBytes();
    std::optional<RE_Glyph> glyph = face.getGlyph(font->size, static_cast<uint8_t>(code));
    // The face's count cannot shrink within getGlyph(), so the unsigned difference does not wrap.
    m_cachedBytes += face.getCachedBytes() - before;
    return glyph;
}

void TT_FontServer::keepGlyphsWithinBound()
{
    if (m_cachedBytes <= kMostCachedBytes)
        return;
    // Faces that have closed took their characters with them.
    m_cachedBytes = 0;
    for (const auto& [path, known] : m_faces) {
        if (const std::shared_ptr<TT_Face> face = known.lock())
            m_cachedBytes += face->getCachedBytes();
    }
    // If the exact count fits after all, nothing needs to be rendered again.
    if (m_cachedBytes <= kMostCachedBytes)
        return;
    for (const auto& [path, known] : m_faces) {
        if (const std::shared_ptr<TT_Face> face = known.lock())
            face->dropGlyphs();
    }
    m_cachedBytes = 0;
}

std::optional<RE_GlyphBox> TT_FontServer::getGlyphMetrics(int fontId, unsigned code)
{
    const std::optional<RE_Glyph> glyph = getGlyph(fontId, code);
    if (!glyph)
        return std::nullopt;
    // The top is measured upwards from the baseline: with left 1, top 9, width 7 and 12 rows, the
    // box runs from (1, -3) to (8, 9).
    return RE_GlyphBox{glyph->left, glyph->top - glyph->rows, glyph->left + glyph->width, glyph->top};
}

std::optional<RE_FontExtent> TT_FontServer::getExtent(int fontId)
{
    const TT_FontRecord* font = find(fontId);
    return font ? font->face->getExtent(font->size) : std::nullopt;
}

TT_FontRecord* TT_FontServer::find(int fontId) const
{
    return fontId >= 0 && fontId < std::ssize(m_fonts) ? m_fonts[static_cast<size_t>(fontId)].get() : nullptr;
}
