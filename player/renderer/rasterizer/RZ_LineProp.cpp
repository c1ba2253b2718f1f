#include "player/renderer/rasterizer/RZ_LineProp.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Interrupt.h"
#include "player/renderer/rasterizer/RZ_Rasterizer.h"

#include <cmath>

namespace {

constexpr size_t kFirstCapacity = 128;
constexpr size_t kOutlinePerVertex = 4;
/// What drawing a line takes for each of its vertices at most, as measured on long polylines whose segments
/// cross the frame: the corners and triangles of its outline and, filled by coverage, the table of their
/// edges and the edges kept.
constexpr size_t kStoragePerVertex = 1024;

/// Anything shorter has no direction.
constexpr double kTiny = 0.0001;

struct Direction {
    double x;
    double y;
};

std::optional<Direction> unit(double x, double y)
{
    const double length = std::hypot(x, y);
    if (length < kTiny)
        return std::nullopt;
    return Direction{x / length, y / length};
}

/// On quarter pixels, from the finer positions.
std::optional<Direction> direction(const RZ_Vertex& from, const RZ_Vertex& to, bool fine)
{
    const RE_Point a = fine ? from.fine : from.position();
    const RE_Point b = fine ? to.fine : to.position();
    return unit(b.x - a.x, b.y - a.y);
}

RE_Rectangle boundsOf(std::span<const RZ_Vertex> vertices)
{
    if (vertices.empty())
        return {};
    RE_Rectangle bounds(vertices[0].x, vertices[0].y, vertices[0].x, vertices[0].y);
    for (const RZ_Vertex& vertex : vertices)
        bounds.unionWith({vertex.x, vertex.y, vertex.x, vertex.y});
    return bounds;
}

/// The whole step across a band that gives it the width nearest to that of `across`, which is at right
/// angles to the band. A step that also runs along the band only slants its ends a little, and a band of a
/// pixel or less is thus kept within an eighth of a pixel of its width at any angle.
RE_Point acrossBand(double x, double y)
{
    const RE_Point rounded{RZ_truncate(std::round(x)), RZ_truncate(std::round(y))};
    const double width = std::hypot(x, y);
    if (width < kTiny)
        return rounded;
    const auto error = [&](RE_Point step) { return std::abs((step.x * x + step.y * y) / width - width); };
    RE_Point best = rounded;
    for (const RE_Point change : {RE_Point{1, 0}, RE_Point{-1, 0}, RE_Point{0, 1}, RE_Point{0, -1}}) {
        const RE_Point candidate{rounded.x + change.x, rounded.y + change.y};
        if (error(candidate) < error(best) - kTiny)
            best = candidate;
    }
    return best;
}

bool isStrip(RZ_Primitive primitive)
{
    return primitive == RZ_Primitive::kLineStrip || primitive == RZ_Primitive::kLineLoop;
}

} // namespace

RZ_LineProp::RZ_LineProp()
{
    m_corners.reserve(kFirstCapacity);
}

// Where anti-aliasing is on, the band is filled by what it covers of each pixel: every pixel is painted
// once, also where the band crosses itself, and with the colour's own alpha. Only a band beyond the reach of
// that fill, or a textured one, is drawn as aliased triangles; an opaque one then has its sides smoothed.
void RZ_LineProp::draw(RZ_Rasterizer& rasterizer, RZ_Primitive primitive, std::span<const RZ_Vertex> vertices,
                       float width)
{
    m_bounds = {};
    if (vertices.size() < 2 || primitive < RZ_Primitive::kLine || primitive > RZ_Primitive::kLineLoop)
        return;
    if (vertices.size() > rasterizer.m_lineStorageLimit / kStoragePerVertex) {
        rasterizer.m_linesTooLarge = true;
        return;
    }
    outline(primitive, vertices, width, Grid::kPixels);
    if (isStrip(primitive))
        m_bounds = boundsOf(m_corners);
    if (OS_isInterruptRequested())
        return;

    if (rasterizer.coversByArea()) {
        outline(primitive, vertices, width, Grid::kQuarters);
        if (OS_isInterruptRequested())
            return;
        rasterizer.m_triangles.clear();
        for (size_t i = 0; i + 2 < m_triangles.size(); i += 3)
            rasterizer.m_triangles.push_back(
                {&m_corners[m_triangles[i]], &m_corners[m_triangles[i + 1]], &m_corners[m_triangles[i + 2]]});
        if (rasterizer.fillByCoverage(rasterizer.m_triangles))
            return;
        outline(primitive, vertices, width, Grid::kPixels);
    }

    for (size_t quad = 0; 6 * quad < m_triangles.size(); ++quad) {
        const auto corner = [&](size_t i) -> const RZ_Vertex& {
            return m_corners[m_triangles[6 * quad + i]];
        };
        rasterizer.drawTriangle(corner(0), corner(1), corner(2));
        rasterizer.drawTriangle(corner(3), corner(4), corner(5));
        if (rasterizer.smoothsEdges()) {
            const auto side = [&](size_t i) -> const RZ_Vertex& { return m_corners[m_sides[4 * quad + i]]; };
            rasterizer.drawSegment(side(0), side(1), true);
            rasterizer.drawSegment(side(2), side(3), true);
        }
    }
}

std::optional<RE_Rectangle> RZ_LineProp::measure(RZ_Primitive primitive, std::span<const RZ_Vertex> vertices,
                                                 float width)
{
    if (vertices.size() < 2 || !isStrip(primitive))
        return std::nullopt;
    outline(primitive, vertices, width, Grid::kPixels);
    return m_corners.empty() ? std::nullopt : std::optional(boundsOf(m_corners));
}

void RZ_LineProp::outline(RZ_Primitive primitive, std::span<const RZ_Vertex> vertices, float width, Grid grid)
{
    m_grid = grid;
    m_corners.clear();
    m_triangles.clear();
    m_sides.clear();
    const size_t wanted = kOutlinePerVertex * vertices.size();
    if (m_corners.capacity() <= wanted) {
        if (primitive == RZ_Primitive::kLines)
            OS_LOG_WARNING("dalm", "allocating %zu points", wanted);
        m_corners.reserve(wanted + 1);
    }
    if (isStrip(primitive))
        outlineStrip(primitive, vertices, width / 2.0);
    else
        outlineSegments(primitive == RZ_Primitive::kLine ? vertices.first(2) : vertices, width);
}

void RZ_LineProp::outlineSegments(std::span<const RZ_Vertex> vertices, double offset)
{
    for (; vertices.size() >= 2; vertices = vertices.subspan(2)) {
        const size_t first = m_corners.size();
        addEnd(vertices[0], vertices[0], vertices[1], offset);
        addEnd(vertices[1], vertices[0], vertices[1], offset);
        if (m_corners.size() == first)
            return;
        const size_t left0 = first, right0 = first + 1, left1 = first + 2, right1 = first + 3;
        m_triangles.insert(m_triangles.end(), {left0, left1, right1, left0, right0, right1});
        m_sides.insert(m_sides.end(), {right1, right0, left1, left0});
    }
}

void RZ_LineProp::outlineStrip(RZ_Primitive primitive, std::span<const RZ_Vertex> vertices, double offset)
{
    const bool endsAtStart = vertices.front().position() == vertices.back().position();
    const bool closed = endsAtStart || primitive == RZ_Primitive::kLineLoop;
    const size_t count = vertices.size() - (endsAtStart ? 1 : 0);
    if (count < 2)
        return;
    // A band of a million points takes a good part of a second, which a process that is asked to end does
    // not wait for: the band is left unfinished.
    constexpr size_t kPointsBetweenLooks = 4096;
    const auto interrupted = [](size_t i) {
        return i % kPointsBetweenLooks == 0 && OS_isInterruptRequested();
    };
    if (closed) {
        for (size_t i = 0; i < count && !interrupted(i); ++i)
            addJoin(vertices[(i + count - 1) % count], vertices[i], vertices[(i + 1) % count], offset);
    } else {
        addEnd(vertices[0], vertices[0], vertices[1], offset);
        for (size_t i = 1; i + 1 < count && !interrupted(i); ++i)
            addJoin(vertices[i - 1], vertices[i], vertices[i + 1], offset);
        addEnd(vertices[count - 1], vertices[count - 2], vertices[count - 1], offset);
    }

    const size_t pairs = m_corners.size() / 2;
    for (size_t pair = 1; pair < pairs && !interrupted(pair); ++pair)
        addQuad(pair - 1, pair);
    if (closed && pairs >= 2)
        addQuad(pairs - 1, 0);
}

void RZ_LineProp::addQuad(size_t fromPair, size_t toPair)
{
    const size_t left0 = 2 * fromPair, right0 = left0 + 1;
    const size_t left1 = 2 * toPair, right1 = left1 + 1;
    m_triangles.insert(m_triangles.end(), {left0, right0, left1, right1, right0, left1});
    m_sides.insert(m_sides.end(), {right1, right0, left1, left0});
}

void RZ_LineProp::addPair(const RZ_Vertex& at, double dx, double dy, bool rounded)
{
    RZ_Vertex left = at;
    RZ_Vertex right = at;
    if (m_grid == Grid::kQuarters) {
        // The band's width is rounded as a whole, not each half of it, which would narrow it by up to half a
        // quarter pixel more.
        // Across an end, the step is chosen for the width; a mitre keeps its direction.
        const double scale = RZ_Rasterizer::kFineScale;
        left.fine = {RZ_truncate(at.fine.x + std::round(scale * dx)),
                     RZ_truncate(at.fine.y + std::round(scale * dy))};
        const RE_Point across = rounded ? acrossBand(2 * scale * dx, 2 * scale * dy)
                                        : RE_Point{RZ_truncate(std::round(2 * scale * dx)),
                                                   RZ_truncate(std::round(2 * scale * dy))};
        right.fine = {RZ_truncate(static_cast<double>(left.fine.x) - across.x),
                      RZ_truncate(static_cast<double>(left.fine.y) - across.y)};
    } else {
        // Through float, so that rounding noise cannot drop a whole position to the pixel before it.
        const double bias = rounded ? 0.5 : 0.0;
        const auto pixel = [bias](int from, double by) {
            return RZ_truncate(static_cast<float>(from + (bias + by)));
        };
        left.x = pixel(at.x, dx);
        left.y = pixel(at.y, dy);
        right.x = pixel(at.x, -dx);
        right.y = pixel(at.y, -dy);
    }
    m_corners.push_back(left);
    m_corners.push_back(right);
}

void RZ_LineProp::addEnd(const RZ_Vertex& at, const RZ_Vertex& from, const RZ_Vertex& to, double offset)
{
    const std::optional<Direction> along = direction(from, to, m_grid == Grid::kQuarters);
    if (!along)
        return;
    addPair(at, -along->y * offset, along->x * offset, true);
}

void RZ_LineProp::addJoin(const RZ_Vertex& previous, const RZ_Vertex& at, const RZ_Vertex& next,
                          double offset)
{
    const std::optional<Direction> in = direction(previous, at, m_grid == Grid::kQuarters);
    const std::optional<Direction> out = direction(at, next, m_grid == Grid::kQuarters);
    if (!in || !out)
        return;
    const std::optional<Direction> bisector = unit(in->x - out->x, in->y - out->y);
    if (!bisector)
        return;

    // Too sharp a turn is bevelled: the band ends across the line and starts again across the next, and the
    // quad between the two pairs fills the corner.
    if (1 + (in->x * out->x + in->y * out->y) < kMitreCosineLimit) {
        addPair(at, -in->y * offset, in->x * offset, true);
        addPair(at, -out->y * offset, out->x * offset, true);
        return;
    }
    // Each side runs on to where it meets the bisector.
    const double sine = bisector->x * in->y - bisector->y * in->x;
    const double dx = -in->y * offset;
    const double dy = in->x * offset;
    const double run = std::abs(sine) < kTiny ? 0.0 : (dx * bisector->y - dy * bisector->x) / sine;
    addPair(at, dx + in->x * run, dy + in->y * run, false);
}
