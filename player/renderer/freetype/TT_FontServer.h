#pragma once

#include "player/renderer/RE_FontServer.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct FT_LibraryRec_;
class TT_Face;
struct TT_FontRecord;

/// The font server over FreeType. A font's id is the lowest that is free, and every load makes a font of its
/// own, with its own size. The characters rendered from all its faces share one bound, so that a scene of
/// many typefaces at many sizes takes no more than one.
class TT_FontServer final : public RE_FontServer {
public:
    TT_FontServer();
    ~TT_FontServer() override;

    int load(std::string_view fileName) override;
    void release(int fontId) override;
    void setSize(int fontId, float width, float height) override;
    void setTransform(int fontId, float angle) override;
    std::optional<RE_Glyph> getGlyph(int fontId, unsigned code) override;
    std::optional<RE_GlyphBox> getGlyphMetrics(int fontId, unsigned code) override;
    std::optional<RE_FontExtent> getExtent(int fontId) override;

private:
    struct LibraryDeleter {
        void operator()(FT_LibraryRec_* library) const;
    };

    [[nodiscard]] std::shared_ptr<TT_Face> openFace(const std::string& path);
    [[nodiscard]] int add(std::unique_ptr<TT_FontRecord> font);
    [[nodiscard]] TT_FontRecord* find(int fontId) const;
    void keepGlyphsWithinBound();

    std::unique_ptr<FT_LibraryRec_, LibraryDeleter> m_library;
    std::map<std::string, std::weak_ptr<TT_Face>> m_faces; ///< By path.
    std::vector<std::unique_ptr<TT_FontRecord>> m_fonts;
    size_t m_searchStart = 0; ///< No id below it is free.
    size_t m_cachedBytes = 0; ///< What the faces' rendered characters took at the last count, or more.
};
