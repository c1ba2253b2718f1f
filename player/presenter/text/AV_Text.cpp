/*
 * Lays out lines of text in pixels and draws them with a font of the renderer. computeBounds()
 * calls layout(), which chooses the font, sizes it by the current matrix, then measures and places
 * the lines; fill() and isHit() only read what it left. An m_pixelSize with a value marks the
 * layout as current, and an empty m_lines means that there is nothing to draw. The setters only
 * store values, which the next layout() takes up.
 */
#include "player/presenter/text/AV_Text.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Interrupt.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

/// The em square as a part of the FontStyle's size. As a float, this would set size 40 at 35.98 pixels.
constexpr double kEmPerSize = 0.9;
constexpr double kMaxPixelSize = INT16_MAX;
/// The font server sizes fonts to 64ths of a pixel.
constexpr double kSizeSteps = 64;
constexpr size_t kMaxFileName = 255;
constexpr std::string_view kFallbackFont = "times.ttf";
/// Measuring and drawing look whether the process is asked to end after so many lines.
constexpr size_t kLinesBetweenLooks = 4096;

struct Alias {
    std::string_view name;
    std::string_view fileName;
};

constexpr Alias kFamilies[] = {{"SERIF", "times"}, {"SANS", "arial"}, {"TYPEWRITER", "cour"}};
constexpr Alias kStyles[] = {{"BOLD", "bd"}, {"ITALIC", "i"}, {"BOLDITALIC", "bi"}};

// A null entry and an index past the end both read as empty text. The view borrows from the
// string, so it must not outlive it.
std::string_view textAt(AV_Text::Strings strings, size_t index)
{
    return index < strings.size() && strings[index] ? std::string_view(*strings[index]) : std::string_view();
}

} // namespace

AV_Text::Justify AV_Text::justifyCode(std::string_view name)
{
    if (name == "BEGIN")
        return Justify::kBegin;
    if (name == "MIDDLE")
        return Justify::kMiddle;
    return name == "END" ? Justify::kEnd : Justify::kFirst;
}

// Styles change only the known families: SANS with BOLDITALIC gives arialbi.ttf, and with PLAIN,
// which has no suffix, arial.ttf. Another family is itself the file name, so Foo with BOLD gives
// Foo.ttf.
std::optional<std::string> AV_Text::getFontFileName(std::string_view family, std::string_view style)
{
    std::string name(family);
    if (const Alias* known = std::ranges::find(kFamilies, family, &Alias::name);
        known != std::end(kFamilies)) {
        name = known->fileName;
        if (const Alias* suffix = std::ranges::find(kStyles, style, &Alias::name);
            suffix != std::end(kStyles))
            name += suffix->fileName;
    }
    name += ".ttf";
    if (name.size() > kMaxFileName || name.find_first_of("/\\") != std::string::npos)
        return std::nullopt;
    return name;
}

OS_Status AV_Text::init()
{
    follow(m_strings, "string");
    follow(m_length, "length");
    follow(m_maxExtent, "maxExtent");
    follow(m_fontStyleField, "fontStyle");
    return kOk;
}

OS_Status AV_Text::destroy()
{
    forgetLayout();
    m_font.release();
    m_fontStyle.reset();
    return kOk;
}

void AV_Text::update(SG_Field* field)
{
    if (field == m_fontStyleField)
        createFontStyle(m_fontStyleField->getValue());
    else if (field != m_strings && field != m_length && field != m_maxExtent)
        OS_LOG_WARNING("text", "Text update: unknown field %s", field ? field->getName().c_str() : "null");
    // layout() compares sizes, not strings, so without this a new string at the same scale would
    // keep the old lines.
    m_pixelSize.reset();
    markChanged();
}

void AV_Text::createFontStyle(SG_Node* node)
{
    m_fontStyle.reset();
    m_fontStyle = create<AV_FontStyle>(*this, node, getLayer());
    if (m_fontStyle) {
        std::ignore = m_fontStyle->initialise();
        return;
    }
    // Without a FontStyle the defaults are set again, or the values of a former one would remain.
    setFamilies(std::array<SG_MFString::Value, 1>{"SERIF"});
    setJustify(std::array<SG_MFString::Value, 1>{"BEGIN"});
    setStyle("PLAIN");
    setSize(1);
    setSpacing(1);
}

// The font is loaded only in the next layout(), since that needs the renderer.
void AV_Text::setFamilies(Strings families)
{
    m_families.assign(families.begin(), families.end());
    m_fontChanged = true;
}

// A missing entry gives kFirst: a lone END sets the major to kEnd and the minor to kFirst.
void AV_Text::setJustify(Strings justify)
{
    m_major = justifyCode(textAt(justify, 0));
    m_minor = justifyCode(textAt(justify, 1));
}

void AV_Text::setStyle(std::string_view style)
{
    m_style = style;
    m_fontChanged = true;
}

std::string_view AV_Text::getString(size_t line) const
{
    return textAt(m_strings->getValues(), line);
}

// Takes the first family whose file loads, in the scene's order, and the fallback font if none
// does. The flag is cleared first, so a failure is not tried again at each layout. The old layout
// goes too, as its measures belong to the old font.
void AV_Text::chooseFont(RE_GraphicRenderer& graphics)
{
    m_fontChanged = false;
    forgetLayout();
    for (size_t i = 0; i < m_families.size(); ++i) {
        const std::optional<std::string> fileName = getFontFileName(textAt(m_families, i), m_style);
        if (fileName && m_font.load(graphics, *fileName))
            return;
    }
    m_font.load(graphics, kFallbackFont);
}

void AV_Text::forgetLayout()
{
    m_pixelSize.reset();
    m_lines = {};
    m_linesCharge.set(0);
    m_blockSize = {};
}

void AV_Text::layout(RE_GraphicRenderer& graphics)
{
    if (m_fontChanged || m_font.isStale())
        chooseFont(graphics);
    m_pixelsPerUnit = graphics.getMatrix().extractScale().y;
    // Not cut to whole pixels, so that text grows as smoothly as what lies beside it.
    const double em = kEmPerSize * (m_pixelsPerUnit * m_size);
    // Rounding to the font server's steps lets tiny changes of scale keep the font: ems of 18.001
    // and 18.002 pixels both become 18.
    const auto pixelSize = static_cast<float>(std::round(em * kSizeSteps) / kSizeSteps);
    // !(em >= 0) also catches a NaN, which em < 0 would let through. A scale of zero must stop
    // here, since pushBlockMatrix() divides by it.
    if (!m_font.isLoaded() || !m_strings || !std::isnormal(m_pixelsPerUnit) || !(em >= 0)
        || em > kMaxPixelSize) {
        forgetLayout();
        return;
    }
    // The pitch follows the scale even where the font keeps its size.
    const bool sized = std::exchange(m_pixelSize, pixelSize) == pixelSize;
    // The exact comparison holds because measureFont() computes m_pitch with the same product.
    if (sized && m_pitch == m_spacing * m_size * m_pixelsPerUnit)
        return;
    if (!sized)
        graphics.setFontSize(m_font.getId(), pixelSize, pixelSize);
    // Placement reads the block size, ascent and pitch, so measuring comes first.
    measureLines(graphics);
    placeVertically();
    placeHorizontally();
}

void AV_Text::measureLines(RE_GraphicRenderer& graphics)
{
    const size_t count = m_strings->getValues().size();
    m_blockSize = {};
    // Asked before the lines are allocated; a refusal leaves none, so nothing is drawn.
    if (!m_linesCharge.mayGrowTo(count * sizeof(AV_TextLine))) {
        m_lines = {};
        m_linesCharge.set(0);
        return;
    }
    m_lines.resize(count);
    // Counts the capacity, which can be more than the lines in use.
    m_linesCharge.set(m_lines.capacity() * sizeof(AV_TextLine));
    measureFont(graphics);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (i % kLinesBetweenLooks == 0 && OS_isInterruptRequested()) {
            m_lines.clear(); // The process is about to end.
            return;
        }
        const RE_TextExtent extent = graphics.measureText(m_font.getId(), getString(i));
        m_lines[i] = {.width = static_cast<float>(extent.width)};
    }
    // Fitting changes the widths, so the block's width is taken after it.
    fitLengths();
    for (const AV_TextLine& line : m_lines)
        m_blockSize.x = std::max(m_blockSize.x, line.width);
    // Three lines at a pitch of 20, with ascent 15 and descent 5, make 2 x 20 + 15 + 5 = 60.
    if (!m_lines.empty())
        m_blockSize.y = static_cast<float>(m_lines.size() - 1) * m_pitch + m_ascent + m_descent;
}

void AV_Text::fitLengths()
{
    // Lengths are in the text's own units, like its size.
    const std::span<const float> lengths = m_length ? m_length->getValues() : std::span<const float>();
    float widest = 0;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        AV_TextLine& line = m_lines[i];
        const float wanted = i < lengths.size() ? lengths[i] * m_pixelsPerUnit : 0;
        // An empty line has no width to divide by and stays as it is.
        if (wanted > 0 && line.width > 0 && std::isfinite(wanted)) {
            line.stretch = wanted / line.width;
            line.width = wanted;
        }
        widest = std::max(widest, line.width);
    }
    const float extent = m_maxExtent ? m_maxExtent->getValue() * m_pixelsPerUnit : 0;
    if (!(extent > 0) || widest <= extent)
        return;
    for (AV_TextLine& line : m_lines) {
        line.stretch *= extent / widest;
        line.width *= extent / widest;
    }
}

void AV_Text::measureFont(RE_GraphicRenderer& graphics)
{
    m_pitch = m_spacing * m_size * m_pixelsPerUnit;
    const std::shared_ptr<RE_FontServer> server = graphics.getFontServer().lock();
    const std::optional<RE_FontExtent> extent = server ? server->getExtent(m_font.getId()) : std::nullopt;
    m_ascent = static_cast<float>(extent ? extent->ascent : 0);
    m_descent = static_cast<float>(extent ? extent->descent : 0);
}

// With two lines, ascent 15, descent 5 and pitch 20, the block is 40 high. For kFirst its centre
// lies at 15 - 20 = -5 and the first baseline 5 above that, at the origin; the second falls at
// -20.
void AV_Text::placeVertically()
{
    const float half = m_blockSize.y / 2;
    switch (m_minor) {
    case Justify::kFirst: m_blockCentre.y = m_ascent - half; break;
    case Justify::kBegin: m_blockCentre.y = -half; break;
    case Justify::kMiddle: m_blockCentre.y = 0; break;
    case Justify::kEnd: m_blockCentre.y = half; break;
    }
    // Baselines on whole pixels, so that glyphs are copied as they were rendered.
    float baseline = half - m_ascent;
    for (AV_TextLine& line : m_lines) {
        // The distance from the text's origin is what gets rounded, so the centre is added before
        // and taken off after.
        line.origin.y = std::floor(m_blockCentre.y + baseline + 0.5f) - m_blockCentre.y;
        baseline -= m_pitch;
    }
}

void AV_Text::placeHorizontally()
{
    // The part of a line that lies to the left of the local origin.
    const float anchor = m_major == Justify::kEnd ? 1.0f : m_major == Justify::kMiddle ? 0.5f : 0.0f;
    m_blockCentre.x = (0.5f - anchor) * m_blockSize.x;
    for (AV_TextLine& line : m_lines)
        line.origin.x = -anchor * line.width - m_blockCentre.x;
}

// The caller pops the matrix, and calls this only when there are lines, as the scale is then known
// not to be zero.
void AV_Text::pushBlockMatrix(RE_GraphicRenderer& graphics) const
{
    graphics.pushMatrix();
    graphics.scale(1 / m_pixelsPerUnit, 1 / m_pixelsPerUnit, 1);
    graphics.translate(m_blockCentre.x, m_blockCentre.y, 0);
}

bool AV_Text::computeBounds(RE_GraphicRenderer& graphics, bool force)
{
    layout(graphics);
    if (m_lines.empty()) {
        setBounds(graphics, kNowhere, force);
        return false;
    }
    // Descenders, slanted glyphs and closely spaced lines reach out of the block, but by less than an em.
    const float overhang = 2 * *m_pixelSize;
    pushBlockMatrix(graphics);
    const RE_Rectangle ink = graphics.projectBounds(m_blockSize.x + overhang, m_blockSize.y + overhang);
    graphics.popMatrix();
    setBounds(graphics, widen(ink, 2), force);
    return false;
}

bool AV_Text::coversFrame(RE_GraphicRenderer& graphics)
{
    return graphics.coversFrame(graphics.projectCorners(m_blockSize.x, m_blockSize.y));
}

void AV_Text::fill(RE_GraphicRenderer& graphics)
{
    if (m_lines.empty())
        return;
    pushBlockMatrix(graphics);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        // Leaves the loop instead of returning, so that the block's matrix is still popped.
        if (i % kLinesBetweenLooks == 0 && i > 0 && OS_isInterruptRequested())
            break;
        graphics.pushMatrix();
        graphics.translate(m_lines[i].origin.x, m_lines[i].origin.y, 0);
        // Scaled after the move, so that the stretch widens the glyphs but does not shift the
        // line's start.
        graphics.scale(m_lines[i].stretch, 1, 1);
        graphics.drawText(m_font.getId(), getString(i));
        graphics.popMatrix();
    }
    graphics.popMatrix();
}

bool AV_Text::isHit(const AV_Event& event)
{
    // Brings the point to pixels from the block's centre, in which the lines' origins are kept.
    const float x = event.getLocalPosition().x * m_pixelsPerUnit - m_blockCentre.x;
    const float y = event.getLocalPosition().y * m_pixelsPerUnit - m_blockCentre.y;
    if (y < -m_blockSize.y / 2 || y >= m_blockSize.y / 2)
        return false;
    // Lines run from top to bottom, so where two overlap the upper one is taken. A point in the
    // gap between widely spaced lines hits none.
    const auto line = std::ranges::find_if(m_lines, [&](const AV_TextLine& candidate) {
        return y >= candidate.origin.y - m_descent && y <= candidate.origin.y + m_ascent;
    });
    return line != m_lines.end() && x >= line->origin.x && x <= line->origin.x + line->width;
}
