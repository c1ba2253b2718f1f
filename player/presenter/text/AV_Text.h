#pragma once

#include "general/scenegraph/SG_Fields.h"
#include "general/scenegraph/SG_Reservation.h"
#include "player/presenter/geometry/AV_Geometry.h"
#include "player/presenter/text/AV_Font.h"
#include "player/presenter/text/AV_FontStyle.h"

#include <optional>
#include <string>
#include <vector>

/// One line of a text, in pixels.
struct AV_TextLine {
    float width = 0;   ///< As drawn, after stretching.
    float stretch = 1; ///< How much wider than its glyphs the line is drawn.
    AV_Vector2 origin; ///< The start of the baseline, from the centre of the block.
};

/// Lines of Latin-1 text, from left to right and from top to bottom.
///
/// Glyphs are never stretched: the font is sized to what the text measures on the screen, and the lines are
/// laid out and drawn in pixels. The layout is kept until the text, its style or that size changes.
///
/// As in VRML97, baselines are spacing x size apart. A line reaches from the font's descender below its
/// baseline to its ascender above it, and the block from the top of its first line to the bottom of its last;
/// the minor justification puts the first baseline (FIRST), the block's top (BEGIN), middle or bottom (END)
/// at the origin. A line with a length of more than 0 is stretched or compressed to it, and then every line
/// is compressed so that the longest is no longer than a maxExtent of more than 0.
class AV_Text final : public AV_Geometry {
public:
    using AV_Geometry::AV_Geometry;
    using Strings = std::span<const SG_MFString::Value>;

    enum class Justify { kFirst = 0, kBegin = 1, kMiddle = 2, kEnd = 3 };

    /// kFirst for any name that is not known.
    [[nodiscard]] static Justify justifyCode(std::string_view name);
    /// Nothing for a family that would name a file in another folder, or that is too long.
    [[nodiscard]] static std::optional<std::string> getFontFileName(std::string_view family,
                                                                    std::string_view style);

    /// For the FontStyle.
    void setFamilies(Strings families);
    void setJustify(Strings justify);
    void setStyle(std::string_view style);
    void setSize(float size) { m_size = size; }
    void setSpacing(float spacing) { m_spacing = std::max(spacing, 0.0f); }

    void update(SG_Field* field) override;
    [[nodiscard]] bool coversFrame(RE_GraphicRenderer& graphics) override;

private:
    OS_Status init() override;
    OS_Status destroy() override;

    bool computeBounds(RE_GraphicRenderer& graphics, bool force) override;
    void fill(RE_GraphicRenderer& graphics) override;
    void outline(RE_GraphicRenderer& graphics) override { fill(graphics); }
    bool isHit(const AV_Event& event) override;

    void createFontStyle(SG_Node* node);
    void chooseFont(RE_GraphicRenderer& graphics);
    void layout(RE_GraphicRenderer& graphics);
    void forgetLayout();
    void measureLines(RE_GraphicRenderer& graphics);
    void measureFont(RE_GraphicRenderer& graphics);
    void fitLengths();
    void placeVertically();
    void placeHorizontally();
    /// Pushes the matrix in which a unit is a pixel and the origin is the centre of the block.
    void pushBlockMatrix(RE_GraphicRenderer& graphics) const;
    [[nodiscard]] std::string_view getString(size_t line) const;

    SG_MFString* m_strings = nullptr;
    SG_MFFloat* m_length = nullptr;
    SG_SFFloat* m_maxExtent = nullptr;
    SG_SFNode* m_fontStyleField = nullptr;
    AV_Owned<AV_FontStyle> m_fontStyle;

    std::vector<SG_MFString::Value> m_families;
    std::string m_style;
    Justify m_major = Justify::kFirst;
    Justify m_minor = Justify::kFirst;
    float m_size = 1;
    float m_spacing = 1;

    AV_Font m_font;
    bool m_fontChanged = true;

    float m_pixelsPerUnit = 1;
    std::optional<float> m_pixelSize; ///< That of the layout, while there is one.
    std::vector<AV_TextLine> m_lines; ///< Empty when nothing is drawn.
    SG_MemoryCharge m_linesCharge;
    AV_Vector2 m_blockCentre;
    AV_Vector2 m_blockSize;
    float m_ascent = 0;  ///< Pixels above a baseline that a line takes.
    float m_descent = 0; ///< Likewise below it.
    float m_pitch = 0;   ///< From one baseline to the next.
};
