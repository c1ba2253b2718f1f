#include "player/renderer/rasterizer/RZ_Rasterizer.h"

#include "general/os/OS_Debug.h"
#include "player/renderer/rasterizer/RZ_AntiAliasedLine.h"
#include "player/renderer/rasterizer/RZ_Blend.h"
#include "player/renderer/rasterizer/RZ_ImageScaler.h"

#include <bit>
#include <climits>
#include <utility>

namespace {

struct VertexMinimum {
    RZ_Primitive primitive;
    size_t count;
    const char* complaint;
};

constexpr VertexMinimum kVertexMinimums[] = {
    {RZ_Primitive::kLine, 2, "Line: not enough points"},
    {RZ_Primitive::kLines, 2, "Lines: not enough points"},
    {RZ_Primitive::kLineStrip, 2, "LineStrip: not enough points"},
    {RZ_Primitive::kLineLoop, 2, "LineLoop: not enough points"},
    {RZ_Primitive::kTriangleFan, 2, "Triangle fan: invalid number of points"},
    {RZ_Primitive::kPolygon, 3, "Polygon: not enough points"},
    {RZ_Primitive::kPoints, 1, "Points: not enough points"},
};

void warnUnknownPrimitive()
{
    OS_LOG_WARNING("bug", "unknown begin/end type");
}

/// Cuts one axis of an image to the clip. False when nothing is left.
bool clipAxis(int& start, int& length, int& offset, int clipFirst, int clipLast)
{
    const int64_t first = std::max(start, clipFirst);
    const int64_t end = std::min<int64_t>(int64_t{start} + length, int64_t{clipLast} + 1);
    if (first >= end)
        return false;
    offset = static_cast<int>(first - start);
    start = static_cast<int>(first);
    length = static_cast<int>(end - first);
    return true;
}

} // namespace

void RZ_Rasterizer::setFrame(std::span<uint32_t> pixels, int width, int height)
{
    if (width > 0 && height > 0 && pixels.size() >= static_cast<size_t>(width) * static_cast<size_t>(height))
        m_canvas.attach(pixels.data(), width, height);
    else
        m_canvas.attach(nullptr, 0, 0);
}

void RZ_Rasterizer::setClip(const RE_Rectangle& clip)
{
    if (!m_canvas.frame)
        return;
    const auto column = [this](int x) { return std::clamp(x, 0, m_canvas.width - 1); };
    const auto row = [this](int y) { return std::clamp(y, 0, m_canvas.height - 1); };
    m_canvas.clip = {column(clip.left()), row(clip.top()), column(clip.right()), row(clip.bottom())};
}

void RZ_Rasterizer::clear()
{
    const RE_Rectangle& clip = m_canvas.clip;
    if (clip.isInverted())
        return;
    if (clip == m_canvas.wholeFrame()) {
        std::fill_n(m_canvas.frame, ptrdiff_t{m_canvas.width} * m_canvas.height, 0);
        return;
    }
    m_canvas.setColor({});
    const RZ_ImageArea area{clip.left(), clip.top(), clip.right() - clip.left() + 1,
                            clip.bottom() - clip.top() + 1};
    RZ_Painter::forColor(false, false).paintRect(m_canvas, area);
}

void RZ_Rasterizer::setTexture(const RZ_Texture& texture)
{
    m_canvas.texture = texture;
    setTexturing(m_texturing && texture.holds<uint8_t>());
}

void RZ_Rasterizer::setMode(bool& mode, bool on)
{
    mode = on;
    selectPainters();
}

bool RZ_Rasterizer::hasColorTexture() const
{
    return m_texturing && !m_greyTexture && m_canvas.texture.holds<uint32_t>();
}

void RZ_Rasterizer::selectPainters()
{
    m_paintsTexture =
        (m_texturing && m_greyTexture && m_canvas.texture.holds<uint8_t>()) || hasColorTexture();
    if (m_texturing && m_greyTexture && m_canvas.texture.holds<uint8_t>())
        m_painter = &RZ_Painter::forGreyTexture(m_blending);
    else if (!hasColorTexture())
        m_painter = &RZ_Painter::forColor(m_smoothShading, m_blending);
    else if (m_modulatedTexture)
        m_painter = &RZ_Painter::forModulatedTexture();
    else
        m_painter = &RZ_Painter::forTexture(m_textureFiltering, m_blending);
}

void RZ_Rasterizer::begin(RZ_Primitive primitive)
{
    m_primitive = primitive;
    m_vertices.clear();
    switch (primitive) {
    case RZ_Primitive::kLine:
    case RZ_Primitive::kLines:
    case RZ_Primitive::kLineStrip:
    case RZ_Primitive::kLineLoop:
    case RZ_Primitive::kPoints: m_lineKind = true; break;
    case RZ_Primitive::kTriangles:
    case RZ_Primitive::kTriangleFan:
    case RZ_Primitive::kQuad:
    case RZ_Primitive::kPolygon:
    case RZ_Primitive::kReserved: m_lineKind = false; break;
    default: warnUnknownPrimitive();
    }
}

void RZ_Rasterizer::vertex(int x, int y)
{
    const auto fine = [](int pixel) { return UT_saturate<int>(int64_t{RZ_limit(pixel)} * kFineScale); };
    vertex(x, y, {fine(x), fine(y)});
}

void RZ_Rasterizer::vertex(int x, int y, RE_Point fine)
{
    const RZ_Vertex added{RZ_limit(x), RZ_limit(y), m_canvas.color, m_texel.x,    m_texel.y,
                          m_edgeFlag,  fine,        m_texCoord[0],  m_texCoord[1]};
    if (!m_lineKind || m_vertices.empty() || m_vertices.back().position() != added.position())
        m_vertices.push_back(added);
}

void RZ_Rasterizer::flaggedVertex(int x, int y, bool edgeFlag)
{
    setEdgeFlag(edgeFlag);
    vertex(x, y);
}

void RZ_Rasterizer::end()
{
    // A line of a pixel or less is a band too where it can be filled by what it covers, so that its ink
    // follows its width and not its slope; elsewhere it is a hairline.
    // Points stay points.
    const bool banded =
        m_lineWidth > 1.0f || (m_lineWidth > 0 && coversByArea() && m_primitive != RZ_Primitive::kPoints);
    const bool wide = m_wideLines && banded && m_lineKind;
    if (m_canvas.clip.isInverted()) {
        if (wide && m_measured)
            m_measured->unionWith(
                m_lineProp.measure(m_primitive, m_vertices, m_lineWidth).value_or(*m_measured));
    } else if (wide) {
        m_lineProp.draw(*this, m_primitive, m_vertices, m_lineWidth);
    } else if (hasEnoughVertices()) {
        drawPrimitive(m_vertices);
    }
}

std::optional<RE_Rectangle> RZ_Rasterizer::getWideLineBounds() const
{
    if (m_lineWidth > 1.0f && m_lineKind)
        return m_lineProp.getBounds();
    return std::nullopt;
}

bool RZ_Rasterizer::hasEnoughVertices() const
{
    for (const VertexMinimum& minimum : kVertexMinimums) {
        if (minimum.primitive == m_primitive && m_vertices.size() < minimum.count) {
            OS_LOG_WARNING("Rasterizer", "%s (%zu)\n", minimum.complaint, m_vertices.size());
            return false;
        }
    }
    return true;
}

void RZ_Rasterizer::drawPrimitive(std::span<const RZ_Vertex> vertices)
{
    switch (m_primitive) {
    case RZ_Primitive::kLine: drawSegment(vertices[0], vertices[1], m_antiAliasing && !m_blending); break;
    case RZ_Primitive::kLines:
        for (size_t i = 1; i < vertices.size(); i += 2)
            drawSegment(vertices[i - 1], vertices[i], smoothsEdges());
        break;
    case RZ_Primitive::kLineStrip:
    case RZ_Primitive::kLineLoop:
        for (size_t i = 1; i < vertices.size(); ++i)
            drawSegment(vertices[i - 1], vertices[i], smoothsEdges());
        if (m_primitive == RZ_Primitive::kLineLoop)
            drawSegment(vertices.back(), vertices.front(), smoothsEdges());
        break;
    case RZ_Primitive::kTriangles: drawTriangles(vertices); break;
    case RZ_Primitive::kTriangleFan: drawFan(vertices, fillsByArea()); break;
    case RZ_Primitive::kPolygon: drawFan(vertices, fillsByArea()); break;
    case RZ_Primitive::kQuad:
        if (vertices.size() == 4)
            drawQuad(vertices.first<4>());
        break;
    case RZ_Primitive::kPoints:
        for (const RZ_Vertex& point : vertices) {
            if (m_canvas.clip.contains(point.position()))
                plot(point.x, point.y, point.color.packed());
        }
        break;
    default: warnUnknownPrimitive();
    }
}

void RZ_Rasterizer::drawTriangles(std::span<const RZ_Vertex> vertices)
{
    m_triangleCount += vertices.size() / 3;
    if (fillsByArea()) {
        m_triangles.clear();
        for (size_t i = 0; i + 2 < vertices.size(); i += 3)
            m_triangles.push_back({&vertices[i], &vertices[i + 1], &vertices[i + 2]});
        if (fillByCoverage(m_triangles))
            return;
    }
    for (; vertices.size() >= 3; vertices = vertices.subspan(3)) {
        drawTriangle(vertices[0], vertices[1], vertices[2]);
        for (size_t i = 0; i < 3 && smoothsEdges(); ++i) {
            if (vertices[i].edgeFlag)
                RZ_drawAntiAliasedLine(m_canvas, vertices[i], vertices[(i + 1) % 3]);
        }
    }
}

void RZ_Rasterizer::drawFan(std::span<const RZ_Vertex> vertices, bool smoothed)
{
    if (vertices.size() < 3)
        return;
    m_triangleCount += vertices.size() - 2;
    if (smoothed) {
        m_triangles.clear();
        for (size_t i = 1; i + 1 < vertices.size(); ++i)
            m_triangles.push_back({&vertices[0], &vertices[i], &vertices[i + 1]});
        if (fillByCoverage(m_triangles))
            return;
    }
    const bool outlined = smoothed && smoothsEdges();
    const auto outline = [&](size_t from) {
        if (outlined)
            RZ_drawAntiAliasedLine(m_canvas, vertices[from], vertices[(from + 1) % vertices.size()]);
    };

    outline(0);
    outline(1);
    drawTriangle(vertices[0], vertices[1], vertices[2]);
    for (size_t i = 2; i + 1 < vertices.size(); ++i) {
        drawTriangle(vertices[0], vertices[i], vertices[i + 1]);
        outline(i);
    }
    outline(vertices.size() - 1);
}

void RZ_Rasterizer::drawQuad(std::span<const RZ_Vertex, 4> corners)
{
    const RZ_Vertex &a = corners[0], &b = corners[1], &c = corners[2], &d = corners[3];
    m_triangleCount += 2;
    const bool rectangle = !m_smoothShading && a.x <= b.x && a.y == b.y;
    const bool line = a.position() == d.position() && b.position() == c.position();
    if (line) {
        drawPlainLine(b, d);
    } else if (rectangle) {
        return drawRectangle(a, b, d);
    } else {
        const Triangle halves[] = {{&a, &b, &d}, {&b, &d, &c}};
        if (fillsByArea() && fillByCoverage(halves))
            return;
        drawTriangle(a, b, d);
        drawTriangle(b, d, c);
    }

    for (size_t i = 0; i < corners.size() && smoothsEdges(); ++i)
        RZ_drawAntiAliasedLine(m_canvas, corners[i], corners[(i + 1) % corners.size()]);
}

// A quad with a level first edge is taken for an upright rectangle with the whole texture; text relies on it.
// It covers the pixels from its top left corner up to, not including, its bottom right one, as Cairo does.
void RZ_Rasterizer::drawRectangle(const RZ_Vertex& topLeft, const RZ_Vertex& topRight,
                                  const RZ_Vertex& bottomLeft)
{
    const auto onWholePixel = [](const RZ_Vertex& corner) {
        return corner.fine.x == int64_t{corner.x} * kFineScale
               && corner.fine.y == int64_t{corner.y} * kFineScale;
    };
    if (coversByArea() && !(onWholePixel(topLeft) && onWholePixel(topRight) && onWholePixel(bottomLeft))) {
        RZ_Vertex bottomRight = bottomLeft;
        bottomRight.fine = {topRight.fine.x, bottomLeft.fine.y};
        const Triangle halves[] = {{&topLeft, &topRight, &bottomLeft},
                                   {&topRight, &bottomLeft, &bottomRight}};
        if (fillByCoverage(halves))
            return;
    }
    const RZ_Vertex& top = bottomLeft.y <= topLeft.y ? bottomLeft : topLeft;
    drawImage(top.x, top.y, topRight.x - topLeft.x, std::abs(bottomLeft.y - topLeft.y));
}

void RZ_Rasterizer::drawTriangle(const RZ_Vertex& first, const RZ_Vertex& second, const RZ_Vertex& third)
{
    const RZ_Vertex *top = &first, *middle = &second, *bottom = &third;
    if (top->y > middle->y)
        std::swap(top, middle);
    if (top->y > bottom->y)
        std::swap(top, bottom);
    if (middle->y > bottom->y)
        std::swap(middle, bottom);
    if (top->y > m_canvas.clip.bottom() || bottom->y < m_canvas.clip.top())
        return;

    const auto edge = [this](const RZ_Vertex* from, const RZ_Vertex* to) {
        RZ_Line line;
        line.setup(*from, *to, m_canvas.clip, RZ_Line::Mode::kVertical, m_textureFiltering);
        return line;
    };
    RZ_Line upper = edge(top, middle);
    RZ_Line lower = edge(middle, bottom);
    RZ_Line whole = edge(top, bottom);
    const int y = m_painter->paintTrapezoid(m_canvas, upper, whole, upper.y.whole());
    m_painter->paintTrapezoid(m_canvas, lower, whole, y);
}

// Drawn one by one, triangles would paint the pixels along the edges that they share twice, each time only
// partly, and leave a seam. Their edges are instead scanned together, as those of one path, so that each
// pixel is painted once with the part of it that the triangles cover.
bool RZ_Rasterizer::fillByCoverage(std::span<const Triangle> triangles)
{
    // A path's edges hold their units in 16 bits.
    const auto withinReach = [](const Triangle& corners) {
        return std::ranges::all_of(corners, [](const RZ_Vertex* corner) {
            return std::in_range<int16_t>(corner->fine.x) && std::in_range<int16_t>(corner->fine.y);
        });
    };
    // The painters of paths have one colour: where it changes across a triangle, the triangles keep their
    // gradients and are drawn the other way.
    const auto inOneColor = [](const Triangle& corners) {
        const uint32_t color = corners[0]->color.packed();
        return corners[1]->color.packed() == color && corners[2]->color.packed() == color;
    };
    const bool shaded = !m_paintsTexture && m_smoothShading && !std::ranges::all_of(triangles, inOneColor);
    const std::span<const Triangle> original = triangles;
    if (!std::ranges::all_of(triangles, withinReach)) {
        const std::optional<std::span<const Triangle>> cut = cutToReach(triangles);
        if (!cut)
            return false;
        triangles = *cut;
    }
    if (m_paintsTexture || shaded) {
        fillFaceted(original, triangles);
        return true;
    }

    // Like an aliased triangle, a flat one takes the colour of a corner; here that of its first.
    const RZ_Color current = m_canvas.color;
    while (!triangles.empty()) {
        const uint32_t color = triangles.front()[0]->color.packed();
        const auto other = std::ranges::find_if(
            triangles, [color](const Triangle& corners) { return corners[0]->color.packed() != color; });
        const auto count = static_cast<size_t>(other - triangles.begin());
        fillByCoverageInOneColor(triangles.first(count));
        triangles = triangles.subspan(count);
    }
    m_canvas.setColor(current);
    return true;
}

namespace {

/// Sutherland and Hodgman's clipping of a convex polygon by a rectangle, in quarter pixels.
class TriangleCutter {
public:
    static constexpr size_t kMostCorners = 7; ///< A triangle cut by four sides.

    TriangleCutter(double left, double top, double right, double bottom)
        : m_left(left), m_top(top), m_right(right), m_bottom(bottom)
    {}

    /// The corners of what is left of the triangle, in order.
    std::span<const std::array<double, 2>> cut(const std::array<const RZ_Vertex*, 3>& corners)
    {
        m_count = 0;
        for (const RZ_Vertex* corner : corners)
            m_points[m_count++] = {static_cast<double>(corner->fine.x), static_cast<double>(corner->fine.y)};
        keepSide(0, m_left, false);
        keepSide(0, m_right, true);
        keepSide(1, m_top, false);
        keepSide(1, m_bottom, true);
        return std::span(m_points).first(m_count);
    }

private:
    using Point = std::array<double, 2>;

    /// Keeps what lies at or below the bound on an axis (or at or above it).
    void keepSide(size_t axis, double bound, bool below)
    {
        const auto inside = [&](const Point& point) {
            return below ? point[axis] <= bound : point[axis] >= bound;
        };
        std::array<Point, kMostCorners + 1> kept{};
        size_t count = 0;
        for (size_t i = 0; i < m_count; ++i) {
            const Point& from = m_points[i];
            const Point& to = m_points[(i + 1) % m_count];
            if (inside(from))
                kept[count++] = from;
            if (inside(from) != inside(to)) {
                const double along = (bound - from[axis]) / (to[axis] - from[axis]);
                Point crossing{from[0] + along * (to[0] - from[0]), from[1] + along * (to[1] - from[1])};
                crossing[axis] = bound;
                kept[count++] = crossing;
            }
        }
        std::copy_n(kept.begin(), count, m_points.begin());
        m_count = count;
    }

    double m_left, m_top, m_right, m_bottom;
    std::array<Point, kMostCorners + 1> m_points{};
    size_t m_count = 0;
};

} // namespace

// Beyond the clip, the cut runs two pixels off, so that its own edges paint nothing.
std::optional<std::span<const RZ_Rasterizer::Triangle>>
RZ_Rasterizer::cutToReach(std::span<const Triangle> triangles)
{
    constexpr int kMargin = 2;
    const RE_Rectangle& clip = m_canvas.clip;
    const RE_Rectangle reach((clip.left() - kMargin) * kFineScale, (clip.top() - kMargin) * kFineScale,
                             (clip.right() + 1 + kMargin) * kFineScale,
                             (clip.bottom() + 1 + kMargin) * kFineScale);
    if (!std::in_range<int16_t>(reach.left()) || !std::in_range<int16_t>(reach.top())
        || !std::in_range<int16_t>(reach.right()) || !std::in_range<int16_t>(reach.bottom()))
        return std::nullopt;

    TriangleCutter cutter(reach.left(), reach.top(), reach.right(), reach.bottom());
    m_cutCorners.clear();
    m_cutCorners.reserve(triangles.size() * TriangleCutter::kMostCorners);
    m_cutTriangles.clear();
    for (const Triangle& corners : triangles) {
        const std::span<const std::array<double, 2>> kept = cutter.cut(corners);
        if (kept.size() < 3)
            continue;
        const size_t first = m_cutCorners.size();
        for (const std::array<double, 2>& point : kept) {
            RZ_Vertex corner = *corners[0]; // For its colour.
            corner.fine = {RZ_truncate(std::round(point[0])), RZ_truncate(std::round(point[1]))};
            corner.x = corner.fine.x >> kFineShift;
            corner.y = corner.fine.y >> kFineShift;
            m_cutCorners.push_back(corner);
        }
        for (size_t i = first + 1; i + 1 < m_cutCorners.size(); ++i)
            m_cutTriangles.push_back({&m_cutCorners[first], &m_cutCorners[i], &m_cutCorners[i + 1]});
    }
    return m_cutTriangles;
}

void RZ_Rasterizer::fillByCoverageInOneColor(std::span<const Triangle> triangles)
{
    m_canvas.setColor(triangles.front()[0]->color);
    scanTriangles(triangles);
}

namespace {

/// Texel coordinates and colour channels within which the triangles of a fill count as one plane.
constexpr double kTexelTolerance = 1.0 / 64;
constexpr double kChannelTolerance = 1.0 / 4;
/// A texel coordinate beyond the fill is held just short of its highest, which lies on the texel beyond.
constexpr double kTexelHeadroom = 1.0 / kFixedOne;

} // namespace

void RZ_Rasterizer::fillFaceted(std::span<const Triangle> original, std::span<const Triangle> cut)
{
    // Nearest sampling gives texel k the k-th part of the texture, as the aliased edges walk it; bilinear
    // sampling puts the centres of the first and the last texel at the ends.
    const bool textured = m_paintsTexture;
    const bool bilinear = hasColorTexture() && m_textureFiltering && !m_modulatedTexture;
    const double across = m_canvas.texture.width - (bilinear ? 1 : 0);
    const double down = m_canvas.texture.height - (bilinear ? 1 : 0);
    m_facets.clear();
    for (const Triangle& corners : original) {
        std::array<RE_Point, 3> at;
        std::array<RZ_Facets::Values, 3> values;
        for (size_t i = 0; i < corners.size(); ++i) {
            const RZ_Vertex& corner = *corners[i];
            at[i] = corner.fine;
            values[i] = textured ? RZ_Facets::Values{corner.u * across, corner.v * down, 0}
                                 : RZ_Facets::Values{static_cast<double>(corner.color.red),
                                                     static_cast<double>(corner.color.green),
                                                     static_cast<double>(corner.color.blue)};
        }
        m_facets.add(at, values, textured ? kTexelHeadroom : 0);
    }
    if (m_facets.empty())
        return;

    // A smooth fill has the alpha of its first corner, as an aliased one has that of its edges' top ends.
    const RZ_Color current = m_canvas.color;
    if (!textured)
        m_canvas.setColor(original.front()[0]->color);
    RZ_Planes shared;
    m_faceted = !m_facets.areAlike(textured ? kTexelTolerance : kChannelTolerance, shared);
    if (!m_faceted)
        usePlanes(shared);
    scanTriangles(cut);
    m_faceted = false;
    m_canvas.setColor(current);
}

void RZ_Rasterizer::usePlanes(const RZ_Planes& planes)
{
    if (m_paintsTexture)
        m_canvas.mapping = {planes[0], planes[1]};
    else
        m_canvas.gradient = {planes[0], planes[1], planes[2]};
}

void RZ_Rasterizer::paintFaceted(int x0, int x1, int y, int coverage)
{
    m_facets.split(x0, x1, y, [&](int from, int to, const RZ_Planes& planes) {
        usePlanes(planes);
        if (coverage == RZ_Painter::kFullCoverage)
            m_painter->paintRun(m_canvas, from, to, y);
        else
            m_painter->paintCoverage(m_canvas, from, to, y, coverage);
    });
}

// As the border pixels of a path always were: texel trunc((x - origin) x scale x (size - 1) + 0.5).
void RZ_Rasterizer::mapTextureOver(const RZ_BoxMapping& box)
{
    const auto stretch = [](int origin, float scale, int size) {
        const double perPixel = static_cast<double>(scale) * (size - 1);
        return RZ_Plane{0.5 - origin * perPixel, perPixel, 0, 0, std::max(size - 0.5, 0.0)};
    };
    m_canvas.mapping.s = stretch(box.originX, box.scaleX, m_canvas.texture.width);
    m_canvas.mapping.t = stretch(box.originY, box.scaleY, m_canvas.texture.height);
    std::swap(m_canvas.mapping.t.dx, m_canvas.mapping.t.dy);
}

void RZ_Rasterizer::scanTriangles(std::span<const Triangle> triangles)
{
    RE_Point low{INT_MAX, INT_MAX};
    RE_Point high{INT_MIN, INT_MIN};
    int turns = 0; // The sign of every triangle's turn so far, 0 before the first and 2 once they differ.
    for (const Triangle& corners : triangles) {
        const int64_t turn = turnOf(corners);
        if (turn == 0)
            continue;
        const int sign = turn > 0 ? 1 : -1;
        turns = turns == 0 || turns == sign ? sign : 2;
        for (const RZ_Vertex* corner : corners) {
            low = {std::min(low.x, corner->fine.x), std::min(low.y, corner->fine.y)};
            high = {std::max(high.x, corner->fine.x), std::max(high.y, corner->fine.y)};
        }
    }
    if (turns == 0)
        return;

    m_coveredEdges.clear();
    if (turns == 2 || !addFanOutline(triangles))
        addOuterEdges(triangles);

    const auto pixel = [](int fine) { return fine >> kFineShift; };
    RZ_BoundingBox drawBox(pixel(low.x), pixel(low.y), pixel(high.x + kFineScale - 1),
                           pixel(high.y + kFineScale - 1));
    const RE_Rectangle& clip = m_canvas.clip;
    drawBox.intersect({clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1});
    m_scanConverter.paint(*this, m_coveredEdges.edges(), RZ_CrossingRule::kNonZero, drawBox,
                          RZ_Sampling::kRowMiddles);
}

int64_t RZ_Rasterizer::turnOf(const Triangle& corners)
{
    const RE_Point a = corners[0]->fine;
    const RE_Point b = corners[1]->fine;
    const RE_Point c = corners[2]->fine;
    return int64_t{b.x - a.x} * int64_t{c.y - a.y} - int64_t{b.y - a.y} * int64_t{c.x - a.x};
}

// Triangles of a fan that all turn one way share each spoke but the first and the last, and those cancel out:
// what is left is the rim, closed through the centre. A list may hold a fan too, as the triangles of a convex
// face often come. A triangle that does not turn covers nothing, and its edges add nothing to the crossings
// of the others.
bool RZ_Rasterizer::addFanOutline(std::span<const Triangle> triangles)
{
    const RE_Point centre = triangles.front()[0]->fine;
    for (size_t i = 1; i < triangles.size(); ++i) {
        if (triangles[i][0]->fine != centre || triangles[i][1]->fine != triangles[i - 1][2]->fine)
            return false;
    }
    // Where the rim closes, the two spokes cancel out too; scanned, they would split every span they cross.
    const RE_Point first = triangles.front()[1]->fine;
    const RE_Point last = triangles.back()[2]->fine;
    if (first != last) {
        m_coveredEdges.addLine(centre, first);
        m_coveredEdges.addLine(last, centre);
    }
    for (const Triangle& corners : triangles)
        m_coveredEdges.addLine(corners[1]->fine, corners[2]->fine);
    return true;
}

// All turned the same way, two triangles' shared edge cancels out by the non-zero rule, and where triangles
// overlap the pixels are covered once. An edge that two triangles share adds nothing to the coverage, but it
// would be scanned on every row that it crosses, so each edge is kept only as often as it is run one way more
// than the other.
void RZ_Rasterizer::addOuterEdges(std::span<const Triangle> triangles)
{
    // At most half full, so that a search ends soon. The table is left empty for the next time.
    const size_t slots = std::bit_ceil(6 * triangles.size());
    if (m_sides.size() < slots)
        m_sides.assign(slots, {});
    m_sideMask = m_sides.size() - 1;
    m_usedSides.clear();
    for (const Triangle& corners : triangles) {
        const int64_t turn = turnOf(corners);
        if (turn == 0)
            continue;
        const RE_Point a = corners[0]->fine;
        RE_Point b = corners[1]->fine;
        RE_Point c = corners[2]->fine;
        if (turn < 0)
            std::swap(b, c);
        addCoveredEdge(a, b);
        addCoveredEdge(b, c);
        addCoveredEdge(c, a);
    }
    keepOuterEdges();
}

namespace {

// A point of quarter pixels in 16 bits, coded in 32, so that an edge is one number.
uint32_t codeOf(RE_Point point)
{
    return static_cast<uint32_t>(static_cast<uint16_t>(point.x)) << 16 | static_cast<uint16_t>(point.y);
}

RE_Point pointOf(uint32_t code)
{
    return {static_cast<int16_t>(code >> 16), static_cast<int16_t>(code & 0xFFFF)};
}

} // namespace

// Two different points code differently, so that no edge has the ends 0 of an empty slot.
void RZ_Rasterizer::addCoveredEdge(RE_Point from, RE_Point to)
{
    const uint64_t first = codeOf(from);
    const uint64_t second = codeOf(to);
    const uint64_t ends = first < second ? first << 32 | second : second << 32 | first;
    constexpr uint64_t kSpread = 0x9E3779B97F4A7C15; // 2^64 / golden ratio
    size_t slot = static_cast<size_t>((ends * kSpread) >> 32) & m_sideMask;
    while (m_sides[slot].ends != 0 && m_sides[slot].ends != ends)
        slot = (slot + 1) & m_sideMask;
    if (m_sides[slot].ends == 0)
        m_usedSides.push_back(static_cast<uint32_t>(slot));
    m_sides[slot].ends = ends;
    m_sides[slot].direction += first < second ? 1 : -1;
}

// In the order in which the triangles first ran them, which keeps neighbours together.
void RZ_Rasterizer::keepOuterEdges()
{
    for (const uint32_t slot : m_usedSides) {
        CoveredEdge& side = m_sides[slot];
        const RE_Point low = pointOf(static_cast<uint32_t>(side.ends >> 32));
        const RE_Point high = pointOf(static_cast<uint32_t>(side.ends));
        for (int net = side.direction; net > 0; --net)
            m_coveredEdges.addLine(low, high);
        for (int net = side.direction; net < 0; ++net)
            m_coveredEdges.addLine(high, low);
        side = {};
    }
}

void RZ_Rasterizer::drawSegment(const RZ_Vertex& p, const RZ_Vertex& q, bool antiAliased)
{
    if (antiAliased)
        RZ_drawAntiAliasedLine(m_canvas, p, q);
    else
        drawPlainLine(p, q);
}

void RZ_Rasterizer::drawPlainLine(const RZ_Vertex& p, const RZ_Vertex& q)
{
    RZ_Line line;
    line.setup(p, q, m_canvas.clip, RZ_Line::Mode::kMajorAxis, m_textureFiltering);
    const uint32_t flatColor = (p.y <= q.y ? p : q).color.packed();
    for (int i = 0; i < line.nbSteps; ++i) {
        plot(line.x.whole(), line.y.whole(), m_smoothShading ? line.packedColor() : flatColor);
        line.x.advance();
        line.y.advance();
        line.advanceColor();
    }
}

void RZ_Rasterizer::plot(int x, int y, uint32_t color)
{
    uint32_t& pixel = m_canvas.pixel(x, y);
    pixel = m_blending ? RZ_blend8(pixel, color, color >> 24) : color;
}

bool RZ_Rasterizer::isDoubledFrame(const RZ_ImageArea& area) const
{
    return hasColorTexture() && !m_blending && m_canvas.clip == m_canvas.wholeFrame() && area.x == 0
           && area.y == 0 && area.width == m_canvas.width && area.width == int64_t{2} * m_canvas.texture.width
           && area.height == m_canvas.height && area.height == int64_t{2} * m_canvas.texture.height;
}

void RZ_Rasterizer::drawImage(int x, int y, int width, int height)
{
    if (width < 1 || height < 1)
        return;
    RZ_ImageArea area{x, y, width, height};
    area.ratioX = static_cast<float>(m_canvas.texture.width) / static_cast<float>(width);
    area.ratioY = static_cast<float>(m_canvas.texture.height) / static_cast<float>(height);

    const RE_Rectangle& clip = m_canvas.clip;
    if (isDoubledFrame(area))
        RZ_paintDoubled(m_canvas, m_textureFiltering);
    else if (clipAxis(area.x, area.width, area.offsetX, clip.left(), clip.right())
             && clipAxis(area.y, area.height, area.offsetY, clip.top(), clip.bottom()))
        m_painter->paintRect(m_canvas, area);
}
