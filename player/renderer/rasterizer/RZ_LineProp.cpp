#include "player/renderer/rasterizer/RZ_LineProp.h"

#include "general/os/OS_Debug.h"
#include "player/renderer/rasterizer/RZ_Rasterizer.h"

#include <cmath>

namespace {

constexpr size_t kFirstCapacity = 128;
constexpr size_t kOutlinePerVertex = 4;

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

std::optional<Direction> direction(const RZ_Vertex& from, const RZ_Vertex& to)
{
    return unit(to.x - from.x, to.y - from.y);
}

/// The vertex with its attributes, moved and truncated.
RZ_Vertex moved(RZ_Vertex vertex, double dx, double dy)
{
    // Through float, so that rounding noise cannot drop a whole position to the pixel before it.
    vertex.x = RZ_truncate(static_cast<float>(vertex.x + dx));
    vertex.y = RZ_truncate(static_cast<float>(vertex.y + dy));
    return vertex;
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

} // namespace

RZ_LineProp::RZ_LineProp()
{
    m_outline.reserve(kFirstCapacity);
}

void RZ_LineProp::draw(RZ_Rasterizer& rasterizer, RZ_Primitive primitive, std::span<const RZ_Vertex> vertices,
                       float width)
{
    m_bounds = {};
    if (vertices.size() < 2)
        return;
    switch (primitive) {
    case RZ_Primitive::kLine: drawSegments(rasterizer, vertices.first(2), width); break;
    case RZ_Primitive::kLines:
        makeRoom(primitive, vertices.size());
        drawSegments(rasterizer, vertices, width);
        break;
    case RZ_Primitive::kLineStrip:
    case RZ_Primitive::kLineLoop:
        fillStrip(rasterizer, outlineStrip(primitive, vertices, width / 2.0));
        m_bounds = boundsOf(m_outline);
        break;
    default: break;
    }
}

std::optional<RE_Rectangle> RZ_LineProp::measure(RZ_Primitive primitive, std::span<const RZ_Vertex> vertices,
                                                 float width)
{
    if (vertices.size() < 2
        || (primitive != RZ_Primitive::kLineStrip && primitive != RZ_Primitive::kLineLoop))
        return std::nullopt;
    outlineStrip(primitive, vertices, width / 2.0);
    return m_outline.empty() ? std::nullopt : std::optional(boundsOf(m_outline));
}

void RZ_LineProp::makeRoom(RZ_Primitive primitive, size_t vertexCount)
{
    m_outline.clear();
    const size_t wanted = kOutlinePerVertex * vertexCount;
    if (m_outline.capacity() > wanted)
        return;
    if (primitive == RZ_Primitive::kLines)
        OS_LOG_WARNING("dalm", "allocating %zu points", wanted);
    m_outline.reserve(wanted + 1);
}

void RZ_LineProp::drawSegments(RZ_Rasterizer& rasterizer, std::span<const RZ_Vertex> vertices, double offset)
{
    for (; vertices.size() >= 2; vertices = vertices.subspan(2)) {
        m_outline.clear();
        addEnd(vertices[0], vertices[0], vertices[1], offset);
        addEnd(vertices[1], vertices[0], vertices[1], offset);
        if (m_outline.empty())
            return;

        const RZ_Vertex &left0 = m_outline[0], &right0 = m_outline[1];
        const RZ_Vertex &left1 = m_outline[2], &right1 = m_outline[3];
        rasterizer.drawTriangle(left0, left1, right1);
        rasterizer.drawTriangle(left0, right0, right1);
        if (rasterizer.m_antiAliasing) {
            rasterizer.drawSegment(right1, right0, true);
            rasterizer.drawSegment(left1, left0, true);
        }
    }
}

bool RZ_LineProp::outlineStrip(RZ_Primitive primitive, std::span<const RZ_Vertex> vertices, double offset)
{
    makeRoom(primitive, vertices.size());
    const bool endsAtStart = vertices.front().position() == vertices.back().position();
    const bool closed = endsAtStart || primitive == RZ_Primitive::kLineLoop;
    const size_t count = vertices.size() - (endsAtStart ? 1 : 0);
    if (count < 2)
        return closed;
    if (closed) {
        for (size_t i = 0; i < count; ++i)
            addJoin(vertices[(i + count - 1) % count], vertices[i], vertices[(i + 1) % count], offset);
    } else {
        addEnd(vertices[0], vertices[0], vertices[1], offset);
        for (size_t i = 1; i + 1 < count; ++i)
            addJoin(vertices[i - 1], vertices[i], vertices[i + 1], offset);
        addEnd(vertices[count - 1], vertices[count - 2], vertices[count - 1], offset);
    }
    return closed;
}

void RZ_LineProp::fillStrip(RZ_Rasterizer& rasterizer, bool closed) const
{
    const size_t pairs = m_outline.size() / 2;
    for (size_t pair = 1; pair < pairs; ++pair)
        fillBetween(rasterizer, pair - 1, pair);
    if (closed && pairs >= 2)
        fillBetween(rasterizer, pairs - 1, 0);
}

void RZ_LineProp::addEnd(const RZ_Vertex& at, const RZ_Vertex& from, const RZ_Vertex& to, double offset)
{
    const std::optional<Direction> along = direction(from, to);
    if (!along)
        return;
    for (const double side : {offset, -offset})
        m_outline.push_back(moved(at, 0.5 - along->y * side, 0.5 + along->x * side));
}

void RZ_LineProp::addJoin(const RZ_Vertex& previous, const RZ_Vertex& at, const RZ_Vertex& next,
                          double offset)
{
    const std::optional<Direction> in = direction(previous, at);
    const std::optional<Direction> out = direction(at, next);
    if (!in || !out)
        return;
    const std::optional<Direction> bisector = unit(in->x - out->x, in->y - out->y);
    if (!bisector)
        return;

    // Each side runs on to where it meets the bisector, unless the line doubles back and it never does.
    const double sine = bisector->x * in->y - bisector->y * in->x;
    for (const double side : {offset, -offset}) {
        const double dx = -in->y * side;
        const double dy = in->x * side;
        const double run = std::abs(sine) < kTiny ? 0.0 : (dx * bisector->y - dy * bisector->x) / sine;
        m_outline.push_back(moved(at, dx + in->x * run, dy + in->y * run));
    }
}

void RZ_LineProp::fillBetween(RZ_Rasterizer& rasterizer, size_t fromPair, size_t toPair) const
{
    const RZ_Vertex &left0 = m_outline[2 * fromPair], &right0 = m_outline[2 * fromPair + 1];
    const RZ_Vertex &left1 = m_outline[2 * toPair], &right1 = m_outline[2 * toPair + 1];
    rasterizer.drawTriangle(left0, right0, left1);
    rasterizer.drawTriangle(right1, right0, left1);
    if (rasterizer.m_antiAliasing) {
        rasterizer.drawSegment(right1, right0, true);
        rasterizer.drawSegment(left1, left0, true);
    }
}
