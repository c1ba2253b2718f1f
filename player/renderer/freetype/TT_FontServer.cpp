#include "player/renderer/freetype/TT_FontServer.h"

#include "general/os/OS_Debug.h"
#include "player/renderer/freetype/TT_FontPaths.h"
#include "player/renderer/freetype/TT_FontRecord.h"

#include <algorithm>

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

TT_FontServer::~TT_FontServer() = default;

int TT_FontServer::load(std::string_view fileName)
{
    for (const std::string& path : TT_getFontPaths(fileName)) {
        std::unique_ptr<TT_FontRecord> font = TT_FontRecord::open(m_library.get(), path);
        if (!font)
            continue;
        auto slot = std::find(m_fonts.begin(), m_fonts.end(), nullptr);
        if (slot == m_fonts.end())
            slot = m_fonts.emplace(slot);
        *slot = std::move(font);
        return static_cast<int>(slot - m_fonts.begin());
    }
    OS_LOG_ERROR("load", "%.*s font not found on this system", OS_VIEW_ARGS(fileName));
    return kNoFont;
}

void TT_FontServer::release(int fontId)
{
    if (find(fontId))
        m_fonts[static_cast<size_t>(fontId)].reset();
    else
        OS_LOG_WARNING("TT_Server", "not releasing font id=%d because bad ID or NULL slot", fontId);
}

void TT_FontServer::setSize(int fontId, int width, int height)
{
    if (TT_FontRecord* font = find(fontId))
        font->setSize(width, height);
}

void TT_FontServer::setTransform(int fontId, float angle)
{
    if (TT_FontRecord* font = find(fontId))
        font->setRotation(angle);
}

std::optional<RE_Glyph> TT_FontServer::getGlyph(int fontId, unsigned code)
{
    TT_FontRecord* font = find(fontId);
    const TT_GlyphEntry* entry = font ? font->getEntry(code) : nullptr;
    return entry ? std::optional(entry->glyph) : std::nullopt;
}

std::optional<RE_GlyphBox> TT_FontServer::getGlyphMetrics(int fontId, unsigned code)
{
    const std::optional<RE_Glyph> glyph = getGlyph(fontId, code);
    if (!glyph)
        return std::nullopt;
    return RE_GlyphBox{glyph->left, glyph->top - glyph->rows, glyph->left + glyph->width, glyph->top};
}

TT_FontRecord* TT_FontServer::find(int fontId) const
{
    return fontId >= 0 && fontId < std::ssize(m_fonts) ? m_fonts[static_cast<size_t>(fontId)].get() : nullptr;
}
