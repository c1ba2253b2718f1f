/*
 * Turns drawing calls in a centred, y-up coordinate system into pixel coordinates for the
 * rasterizer, which draws into a frame supplied through setFrameBuffer(). Points pass through the
 * current matrix and then toFrame(), which moves the origin to the middle of the viewport and
 * flips y. The size has to be known before the frame is set, as changeFrame() sees to. Text is
 * drawn as one textured quad per glyph, with bitmaps from the font server. Occluders collected
 * while drawing are later folded into a list of growing unions, against which areas are tested.
 */
#include "player/renderer/RE_GraphicRenderer.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Interrupt.h"
#include "general/util/UT_Numbers.h"
#include "player/renderer/freetype/TT_FontServer.h"
#include "player/renderer/rasterizer/RZ_Rasterizer.h"

#include <algorithm>

namespace {

/// A text of millions of glyphs looks whether the process is asked to end after so many.
constexpr size_t kGlyphsBetweenLooks = size_t{1} << 16;

std::optional<RZ_Primitive> primitiveOf(RE_Mode mode)
{
    switch (mode) {
    case RE_Mode::kLine: return RZ_Primitive::kLine;
    case RE_Mode::kTriangles: return RZ_Primitive::kTriangles;
    case RE_Mode::kTriangleFan: return RZ_Primitive::kTriangleFan;
    case RE_Mode::kQuad: return RZ_Primitive::kQuad;
    case RE_Mode::kLines: return RZ_Primitive::kLines;
    case RE_Mode::kLineStrip: return RZ_Primitive::kLineStrip;
    case RE_Mode::kLineLoop: return RZ_Primitive::kLineLoop;
    case RE_Mode::kPolygon: return RZ_Primitive::kPolygon;
    case RE_Mode::kPoints: return RZ_Primitive::kPoints;
    }
    return std::nullopt;
}

/// Like every byte of a pixel, a channel wraps round beyond its range.
int toChannel(float value)
{
    return UT_saturate<int>(value * 255.0) & 0xFF;
}

// Goes straight to the rasterizer because the renderer's own setTexturing() would switch the grey
// texture off again. Earlier settings are not saved: after a text, texturing and blending are off.
void setTextMode(RZ_Rasterizer& rasterizer, bool on)
{
    rasterizer.setTexturing(on);
    rasterizer.setGreyTexture(on);
    rasterizer.setBlending(on);
}

} // namespace

RE_GraphicRenderer::RE_GraphicRenderer()
    : m_rasterizer(std::make_unique<RZ_Rasterizer>()), m_fontServer(std::make_unique<TT_FontServer>())
{}

RE_GraphicRenderer::~RE_GraphicRenderer() = default;

bool RE_GraphicRenderer::resize(int width, int height)
{
    // The size comes first, since setClip() checks the clip against m_width.
    m_width = width;
    m_height = height;
    setViewport({0, 0, width, height});
    setClip(frameRectangle());
    resetMatrixStack();
    loadIdentity();
    return true;
}

// Also blanks the new pixels. The rasterizer is told the current m_width and m_height, so these
// must already describe `pixels`. An empty span detaches the frame.
void RE_GraphicRenderer::setFrameBuffer(std::span<uint32_t> pixels)
{
    m_pixels = pixels;
    m_rasterizer->setFrame(pixels, m_width, m_height);
    std::ranges::fill(pixels, 0);
}

bool RE_GraphicRenderer::changeFrame(std::span<uint32_t> pixels, int width, int height)
{
    // Named with its class to bypass the virtual call: an override of resize() may itself end in
    // changeFrame(), and the two would call each other without end.
    const bool resized = RE_GraphicRenderer::resize(width, height);
    setFrameBuffer(pixels);
    return resized;
}

bool RE_GraphicRenderer::setDisplayTransform(int x, int y, float scaleX, float scaleY)
{
    m_displayTransform = {x, y, scaleX, scaleY};
    return true;
}

bool RE_GraphicRenderer::setDisplayMatrix(std::span<const float, 9> matrix)
{
    std::ranges::copy(matrix, m_displayMatrix.begin());
    return true;
}

RE_Point RE_GraphicRenderer::windowToFrame(int x, int y) const
{
    // With an offset of 10 and a scale of 2, window position 30 gives (30 - 10) / 2 = 10. The
    // difference is taken in double, where two ints cannot overflow.
    const auto undo = [](double position, int offset, float scale) {
        return RZ_truncate(static_cast<float>(position - offset) / scale);
    };
    return {undo(x, m_displayTransform.x, m_displayTransform.scaleX),
            undo(y, m_displayTransform.y, m_displayTransform.scaleY)};
}

void RE_GraphicRenderer::clear()
{
    m_rasterizer->clear();
}

bool RE_GraphicRenderer::flushFrame(bool whole)
{
    return flush(whole ? frameRectangle() : m_clip);
}

// Height over width: a viewport of 640 by 480 gives 0.75.
float RE_GraphicRenderer::getAspectRatio() const
{
    return static_cast<float>(m_viewport.height) / static_cast<float>(m_viewport.width);
}

void RE_GraphicRenderer::setClip(const RE_Rectangle& clip)
{
    OS_ASSERT_TEXT(clip.right() <= m_width, "right <= m_width");
    // Kept here besides the rasterizer's copy, for flushFrame(), isInClipList() and
    // measureWideLines().
    m_clip = clip;
    m_rasterizer->setClip(clip);
}

void RE_GraphicRenderer::resetClip()
{
    // The call that finds m_clipResetDone unset opens the clip to the whole frame and sets the
    // flag; with the flag set, the clip becomes empty instead.
    setClip(std::exchange(m_clipResetDone, true) ? emptyRectangle() : frameRectangle());
}

RE_Rectangle RE_GraphicRenderer::getChangedArea() const
{
    const auto cut = [](int edge, int size) { return edge > size ? size - 1 : edge; };
    return {std::max(m_changedArea.left(), 0), std::max(m_changedArea.top(), 0),
            cut(m_changedArea.right(), m_width), cut(m_changedArea.bottom(), m_height)};
}

void RE_GraphicRenderer::pushOccluder(const RE_Rectangle& area)
{
    // Far outside the frame, where the clip list's first rectangle already lies.
    constexpr RE_Rectangle kNothing{-999, -999, -999, -999};
    if (!m_occlusionTracking)
        return;
    // A placeholder is pushed rather than nothing, so that buildClipList() still makes one entry
    // for this occluder.
    if (m_occludersHideNothing)
        m_occluders.push(kNothing);
    else
        m_occluders.push({area.left(), area.top(), area.right(), area.bottom(), coversFrame(area)});
}

void RE_GraphicRenderer::resetRectangleLists()
{
    m_occluders.clear();
    m_clipList.clear();
}

// Empties the occluders, latest first, into a list of running unions. If A, B and C were pushed in
// that order, the list becomes nothing, C, C+B, C+B+A, with the union of them all on top.
void RE_GraphicRenderer::buildClipList()
{
    // A chain cannot be empty, so the union of no occluders is a point that hides nothing.
    constexpr RE_Rectangle kNothing(-999, -999, -999, -999);
    m_clipList.clear();
    m_clipList.push(kNothing);
    while (const std::optional<RE_Rectangle> occluder = m_occluders.pop()) {
        m_clipList.duplicateTop();
        m_clipList.mergeIntoTop(*occluder);
        m_clipList.markFullFrame(m_width - 1, m_height - 1);
    }
}

bool RE_GraphicRenderer::isInClipList(const RE_Rectangle& area) const
{
    // An inverted clip counts every area as contained. Otherwise the area is clamped to the clip
    // before it is compared, and with the top entry alone.
    return m_clip.isInverted() || m_clipList.topContains(clampToClip(area));
}

RE_Point RE_GraphicRenderer::project(float x, float y, double factor, double bias) const
{
    return toFrame(transformPoint({x, y, 0}), factor, bias);
}

// In a viewport of 640 by 480 at (0, 0), the point (10, 20) lands on pixel (320 + 10, 240 - 20) =
// (330, 220). The factor scales the finished position, centre included, and the bias is added
// last; a bias of 0.5 makes truncation round positive values to the nearest.
RE_Point RE_GraphicRenderer::toFrame(RE_Vector3 point, double factor, double bias) const
{
    const double centreX = static_cast<double>(m_viewport.width >> 1) + m_viewport.x;
    const double centreY = static_cast<double>(m_viewport.height >> 1) + m_viewport.y;
    return {RZ_truncate((centreX + point.x) * factor + bias),
            RZ_truncate((centreY - point.y) * factor + bias)};
}

RE_Point RE_GraphicRenderer::projectPoint(float x, float y) const
{
    return project(x, y, 1, 0);
}

RE_Point RE_GraphicRenderer::projectPointScaled(float x, float y, float factor) const
{
    return project(x, y, factor, 0.5);
}

RE_Vector3 RE_GraphicRenderer::halfSize(float width, float height) const
{
    // kFrameSize stands for the frame's own size. It is halved in whole pixels, as toFrame()
    // halves the viewport, so that the edges meet: for a width of 641 both give 320, and the left
    // edge falls on 0. Other sizes keep their half pixel.
    return {width == kFrameSize ? static_cast<float>(m_width >> 1) : width / 2,
            height == kFrameSize ? static_cast<float>(m_height >> 1) : height / 2};
}

// Projects two opposite corners only. Under a rotation the result need not enclose the shape and
// may be inverted; projectBounds() takes all four corners.
RE_Rectangle RE_GraphicRenderer::projectCorners(float width, float height) const
{
    const RE_Vector3 half = halfSize(width, height);
    const RE_Point topLeft = projectPoint(-half.x, half.y);
    const RE_Point bottomRight = projectPoint(half.x, -half.y);
    return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

RE_Rectangle RE_GraphicRenderer::projectBounds(float width, float height) const
{
    const RE_Vector3 half = halfSize(width, height);
    // Starts inside out, so that the first corner replaces all four edges.
    RE_Rectangle bounds(kMaxCoordinate, kMaxCoordinate, -kMaxCoordinate, -kMaxCoordinate);
    for (const float x : {-half.x, half.x}) {
        for (const float y : {-half.y, half.y}) {
            const RE_Point corner = projectPoint(x, y);
            // The far edges lie one past the corner's pixel, so that even a single point has an
            // area.
            bounds.unionWith({corner.x, corner.y, corner.x + 1, corner.y + 1});
        }
    }
    return bounds;
}

void RE_GraphicRenderer::setMode(RE_Mode mode)
{
    if (const std::optional<RZ_Primitive> primitive = primitiveOf(mode))
        m_rasterizer->begin(*primitive);
    else
        OS_LOG_WARNING("warning", "unsupported mode : %d\n", static_cast<int>(mode));
    m_rasterizer->setWideLines(m_wideLines);
}

void RE_GraphicRenderer::vertex(float x, float y)
{
    // Transformed once and projected twice: to a whole pixel, and to a finer grid of kFineScale
    // steps per pixel, rounded to the nearest.
    const RE_Vector3 point = transformPoint({x, y, 0});
    const RE_Point pixel = toFrame(point, 1, 0);
    m_rasterizer->vertex(pixel.x, pixel.y, toFrame(point, RZ_Rasterizer::kFineScale, 0.5));
}

void RE_GraphicRenderer::flaggedVertex(float x, float y, bool edgeFlag)
{
    // Set before the vertex it belongs to, and not put back afterwards.
    m_rasterizer->setEdgeFlag(edgeFlag);
    vertex(x, y);
}

void RE_GraphicRenderer::texCoord(float s, float t)
{
    // Maps 0 to 1 onto the first to the last texel, rounded: for a width of 256, 0.5 gives 255 *
    // 0.5 + 0.5 = 128 and 1 gives 255. The size is that of the latest setTexture(), which must
    // therefore come first.
    const int ps = RZ_truncate((m_textureWidth - 1.0) * s + 0.5);
    const int pt = RZ_truncate((m_textureHeight - 1.0) * t + 0.5);
    OS_ASSERT(ps > -1 && pt > -1);
    m_rasterizer->setTexCoord(ps, pt, s, t);
}

void RE_GraphicRenderer::end()
{
    m_rasterizer->end();
}

void RE_GraphicRenderer::drawImage(int width, int height)
{
    // The matrix moves the centre alone; width and height go on as pixels, unscaled.
    const RE_Point centre = projectPoint(0, 0);
    m_rasterizer->drawImage(centre.x - width / 2, centre.y - height / 2, width, height);
}

std::optional<RE_Rectangle> RE_GraphicRenderer::getWideLineBounds() const
{
    return m_rasterizer->getWideLineBounds();
}

// Runs `draw` under an empty clip while the rasterizer measures. The clip is copied beforehand
// because setClip() overwrites m_clip, and it is put back whatever clips `draw` has set.
RE_Rectangle RE_GraphicRenderer::measureWideLines(const RE_Rectangle& area, const std::function<void()>& draw)
{
    const RE_Rectangle clip = m_clip;
    setClip(emptyRectangle());
    m_rasterizer->beginMeasuring(area);
    draw();
    setClip(clip);
    return m_rasterizer->endMeasuring();
}

int RE_GraphicRenderer::takeTriangleCount()
{
    return m_rasterizer->takeTriangleCount();
}

void RE_GraphicRenderer::setColor(float red, float green, float blue, float alpha)
{
    // Kept after wrapping, so getAlpha() gives back a multiple of 1/255 and not always the value
    // passed in.
    m_alpha = toChannel(alpha);
    m_rasterizer->setColor({toChannel(red), toChannel(green), toChannel(blue), m_alpha});
}

float RE_GraphicRenderer::getAlpha() const
{
    return static_cast<float>(m_alpha) / 255;
}

void RE_GraphicRenderer::setBlending(bool on)
{
    m_rasterizer->setBlending(on);
}

void RE_GraphicRenderer::setSmoothShading(bool on)
{
    m_rasterizer->setSmoothShading(on);
}

void RE_GraphicRenderer::setTexture(int width, int height, int format, std::span<const uint32_t> texels)
{
    setTexture(width, height, format, {reinterpret_cast<const uint8_t*>(texels.data()), texels.size_bytes()});
}

void RE_GraphicRenderer::setTexture(int width, int height, int /*format*/, std::span<const uint8_t> texels)
{
    // texCoord() scales by these, so they must change together with the rasterizer's texture.
    m_textureWidth = width;
    m_textureHeight = height;
    m_rasterizer->setTexture({texels, width, height});
}

void RE_GraphicRenderer::setTexturing(bool on)
{
    m_rasterizer->setTexturing(on);
    // Switched off whether `on` is true or false, so setGreyTexture(true) has to follow this call.
    m_rasterizer->setGreyTexture(false);
}

void RE_GraphicRenderer::setGreyTexture(bool on)
{
    m_rasterizer->setGreyTexture(on);
}

void RE_GraphicRenderer::setModulatedTexture(bool on)
{
    m_rasterizer->setModulatedTexture(on);
}

void RE_GraphicRenderer::setTextureFiltering(bool on)
{
    m_rasterizer->setTextureFiltering(on);
}

void RE_GraphicRenderer::setLineWidth(float width)
{
    // A negative width becomes 1, but 0 is passed on as it is.
    m_lineWidth = width < 0 ? 1.0f : width;
    m_rasterizer->setLineWidth(m_lineWidth);
}

void RE_GraphicRenderer::setAntiAliasing(bool on)
{
    m_antiAliasing = on;
    m_rasterizer->setAntiAliasing(on);
}

void RE_GraphicRenderer::setFontSize(int fontId, float width, float height)
{
    m_fontServer->setSize(fontId, width, height);
}

void RE_GraphicRenderer::drawText(int fontId, std::string_view text)
{
    setTextMode(*m_rasterizer, true);
    int64_t penX = 0;
    int64_t penY = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char character = text[i];
        // Leaves the loop rather than the method, so that the text mode and texture are still
        // reset below.
        if (i % kGlyphsBetweenLooks == 0 && i > 0 && OS_isInterruptRequested())
            break;
        // The cast keeps codes above 127 positive where char is signed: 0xE9 must arrive as 233. A
        // character without a glyph is skipped and does not move the pen.
        const std::optional<RE_Glyph> glyph = m_fontServer->getGlyph(fontId, static_cast<uint8_t>(character));
        if (!glyph)
            continue;
        // A glyph without pixels, such as a space may be, still moves the pen.
        if (!glyph->pixels.empty()) {
            pushMatrix();
            // Moves the origin to the bitmap's bottom left corner. With a top of 9 and 12 rows, y
            // is 9 - 12 = -3, so the glyph reaches three pixels below the baseline.
            translate(static_cast<float>(penX + glyph->left),
                      static_cast<float>(penY + glyph->top - glyph->rows), 0);
            drawGlyph(*glyph);
            popMatrix();
        }
        penX += glyph->advanceX;
        penY += glyph->advanceY;
    }
    setTextMode(*m_rasterizer, false);
    // The last glyph's pixels may be freed by any later font call.
    m_rasterizer->setTexture({});
}

void RE_GraphicRenderer::drawGlyph(const RE_Glyph& glyph)
{
    // From the top left corner of the glyph's first pixel to the bottom right corner of its last.
    const auto corner = [&](float s, float t) {
        texCoord(s, t);
        // t runs down the bitmap and y runs up, hence 1 - t: the first row, t = 0, lies at y =
        // rows.
        vertex(s * static_cast<float>(glyph.width), (1 - t) * static_cast<float>(glyph.rows));
    };
    // Comes before the corners, because texCoord() needs the glyph's size.
    setTexture(glyph.width, glyph.rows, 0, glyph.pixels);
    setMode(RE_Mode::kQuad);
    corner(0, 0);
    corner(1, 0);
    corner(1, 1);
    corner(0, 1);
    end();
}

RE_TextExtent RE_GraphicRenderer::measureText(int fontId, std::string_view text)
{
    const auto glyphOf = [&](char character) {
        return m_fontServer->getGlyph(fontId, static_cast<uint8_t>(character)).value_or(RE_Glyph());
    };
    if (text.empty()) {
        // An empty text is as high as a capital M, though it has no width.
        const RE_Glyph capital = glyphOf('M');
        return {0, capital.top, capital.topBearing};
    }

    RE_TextExtent extent;
    for (size_t i = 0; i < text.size(); ++i) {
        const char character = text[i];
        if (i % kGlyphsBetweenLooks == 0 && i > 0 && OS_isInterruptRequested())
            break;
        const RE_Glyph glyph = glyphOf(character);
        extent.width = RZ_truncate(static_cast<double>(extent.width) + glyph.advanceX);
        // A space counts as high as an M. Asking for the M ends the life of the first glyph's
        // pixels, but only its numbers are used here. The bearing is taken from the tallest glyph,
        // the first one if several are equal.
        if (const RE_Glyph tall = character == ' ' ? glyphOf('M') : glyph; tall.top > extent.height) {
            extent.height = tall.top;
            extent.bearing = tall.topBearing;
        }
    }
    return extent;
}
