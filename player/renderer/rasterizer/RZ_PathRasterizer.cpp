#include "player/renderer/rasterizer/RZ_PathRasterizer.h"

#include "general/os/OS_Interrupt.h"
#include "player/renderer/RE_GraphicRenderer.h"
#include "player/renderer/rasterizer/RZ_Rasterizer.h"
#include "player/renderer/rasterizer/RZ_ScanConverter.h"
#include "player/renderer/rasterizer/RZ_Stroker.h"

#include <algorithm>

namespace {

enum PathCode : int32_t { kMoveTo = 0, kLineTo = 1, kCurveTo = 2, kStop = 3 };

/// How far, in rasterizer units, the quadratics that draw a cubic may stray from it.
constexpr double kTolerance = 0.25;

/// Reads points and codes as subpaths of projected segments.
class PathReader {
public:
    PathReader(const RE_GraphicRenderer& renderer, int scale, std::span<const float> points,
               std::span<const int32_t> codes, size_t mostSegments)
        : m_renderer(renderer),
          m_scale(static_cast<float>(scale)),
          m_points(points),
          m_codes(codes),
          m_mostSegments(mostSegments)
    {}

    /// Whether the last point was reached, or the path refused.
    [[nodiscard]] bool atEnd() const { return m_refused || pointsLeft() == 0; }
    [[nodiscard]] bool refused() const { return m_refused; }
    /// Whether it was refused because a subpath has more segments than it may.
    [[nodiscard]] bool hasTooManySegments() const { return m_tooMany; }

    /// At the end: whether the next code asks for more of the last subpath.
    [[nodiscard]] bool isCutShort() const
    {
        return !m_codes.empty() && (m_codes[0] == kLineTo || m_codes[0] == kCurveTo);
    }

    /// Reads up to the next move. A process that is asked to end has the rest of the path refused: a path
    /// of a million curves takes seconds to outline.
    void readSubpath(std::vector<RZ_CurveSegment>& segments)
    {
        constexpr size_t kCodesBetweenLooks = 4096;
        segments.clear();
        while (!atEnd()) {
            if (++m_codesRead % kCodesBetweenLooks == 0 && OS_isInterruptRequested()) {
                m_refused = true;
                return;
            }
            if (segments.size() > m_mostSegments) {
                m_refused = m_tooMany = true;
                return;
            }
            const int32_t code = takeCode();
            if (code == kMoveTo)
                return skip(1);
            if (code == kLineTo) {
                segments.push_back(RZ_CurveSegment::line(point(0), point(1)));
                skip(1);
            } else if (code == kCurveTo && pointsLeft() >= 3) {
                RZ_CurveSegment::appendCubic({point(0), point(1), point(2), point(3)}, kTolerance, segments);
                skip(3);
            } else if (code == kCurveTo || code == kStop) {
                m_refused = true;
            }
        }
    }

private:
    /// Those after the current one.
    [[nodiscard]] size_t pointsLeft() const { return std::max<size_t>(m_points.size() / 2, 1) - 1; }
    void skip(size_t count) { m_points = m_points.subspan(2 * count); }

    int32_t takeCode()
    {
        if (m_codes.empty())
            return kStop;
        return std::exchange(m_codes, m_codes.subspan(1)).front();
    }

    [[nodiscard]] RE_Point point(size_t index) const
    {
        return m_renderer.projectPointScaled(m_points[2 * index], m_points[2 * index + 1], m_scale);
    }

    const RE_GraphicRenderer& m_renderer;
    float m_scale;
    std::span<const float> m_points; ///< From the current point on.
    std::span<const int32_t> m_codes;
    size_t m_codesRead = 0;
    size_t m_mostSegments;
    bool m_refused = false;
    bool m_tooMany = false;
};

/// Drops the edges of a path that cannot be drawn.
bool keepIf(bool wellFormed, RZ_EdgeList& edges)
{
    if (wellFormed && !edges.overflowed())
        return true;
    edges.clear();
    return false;
}

} // namespace

/// What each edge takes from preparing to painting: itself, and its places in the scan converter's lists and
/// in the coverage of a row.
constexpr size_t kBytesPerEdge = sizeof(RZ_PathEdge) + sizeof(uintptr_t) + sizeof(RZ_ActiveEdge)
                                 + (2 * RZ_CoverageRow::kGrid + 1) * sizeof(int);

struct RZ_PathRasterizer::State {
    // Two lists, because hit tests need the inside even when the outline was drawn after it.
    RZ_EdgeList inside;
    RZ_EdgeList outline;
    bool outlineIsCurrent = false;
    RZ_Sampling outlineSampling = RZ_Sampling::kRowMiddles;

    std::vector<RZ_CurveSegment> subpath;
    RZ_BoundingBox drawBox;

    /// Each segment makes an edge at least.
    [[nodiscard]] static size_t mostSegments(size_t limit)
    {
        return limit / (sizeof(RZ_CurveSegment) + kBytesPerEdge);
    }
    /// What is left of the limit for the edges of a list, besides the segments and the other list.
    [[nodiscard]] size_t mostEdges(size_t limit, const RZ_EdgeList& other) const
    {
        const size_t taken =
            subpath.capacity() * sizeof(RZ_CurveSegment) + other.capacity() * sizeof(RZ_PathEdge);
        return taken < limit ? (limit - taken) / kBytesPerEdge : 0;
    }
    RZ_BoxMapping mapping;
    RZ_ScanConverter scanConverter;
};

RZ_PathRasterizer::RZ_PathRasterizer() : m_state(std::make_unique<State>()) {}

RZ_PathRasterizer::~RZ_PathRasterizer() = default;

size_t RZ_PathRasterizer::getStorageBytes() const
{
    const State& state = *m_state;
    const size_t edges = std::max(state.inside.edges().size(), state.outline.edges().size());
    return (state.inside.capacity() + state.outline.capacity()) * sizeof(RZ_PathEdge)
           + state.subpath.capacity() * sizeof(RZ_CurveSegment)
           + edges * (kBytesPerEdge - sizeof(RZ_PathEdge));
}

bool RZ_PathRasterizer::dropIfTooLarge(bool tooManySegments, RZ_EdgeList& edges)
{
    m_tooLarge = tooManySegments || edges.isFull();
    if (m_tooLarge) {
        edges.release();
        m_state->subpath = {};
    }
    return m_tooLarge;
}

bool RZ_PathRasterizer::fillPath(const RE_GraphicRenderer& renderer, std::span<const float> points,
                                 std::span<const int32_t> codes)
{
    RZ_EdgeList& edges = m_state->inside;
    std::vector<RZ_CurveSegment>& subpath = m_state->subpath;
    m_state->outlineIsCurrent = false;
    edges.clear();

    PathReader reader(renderer, getScale(), points, codes, State::mostSegments(m_storageLimit));
    while (!reader.atEnd() && !edges.isFull()) {
        reader.readSubpath(subpath);
        edges.setMostEdges(m_state->mostEdges(m_storageLimit, m_state->outline));
        for (const RZ_CurveSegment& segment : subpath)
            edges.addSegment(segment);
        if (!subpath.empty())
            edges.addLine(subpath.back().end, subpath.front().start);
    }
    if (dropIfTooLarge(reader.hasTooManySegments(), edges))
        return false;
    return keepIf(!reader.refused(), edges);
}

bool RZ_PathRasterizer::strokePath(const RE_GraphicRenderer& renderer, std::span<const float> points,
                                   std::span<const int32_t> codes)
{
    m_tooLarge = false;
    if (codes.empty())
        return false;
    m_state->outlineIsCurrent = true;
    if (m_antialias) {
        m_state->outlineSampling = RZ_Sampling::kRowMiddles;
        return strokeAtScale(renderer, points, codes, getScale()) == Outline::kBuilt;
    }
    // Whole pixels would put both sides of an outline on whole pixels: rounded offsets widen one of 6 px by
    // 2 % on average. So the outline is built in quarter pixels and sampled at the pixels' centres, unless it
    // reaches too far for them.
    m_state->outlineSampling = RZ_Sampling::kPixelCentres;
    const Outline fine = strokeAtScale(renderer, points, codes, RZ_ActiveEdge::kCentreScale);
    if (fine != Outline::kTooFar)
        return fine == Outline::kBuilt;
    m_state->outlineSampling = RZ_Sampling::kWholePixels;
    return strokeAtScale(renderer, points, codes, getScale()) == Outline::kBuilt;
}

RZ_PathRasterizer::Outline RZ_PathRasterizer::strokeAtScale(const RE_GraphicRenderer& renderer,
                                                            std::span<const float> points,
                                                            std::span<const int32_t> codes, int scale)
{
    RZ_EdgeList& edges = m_state->outline;
    std::vector<RZ_CurveSegment>& subpath = m_state->subpath;
    edges.clear();

    const float halfWidth = renderer.getLineWidth() * static_cast<float>(scale) / 2;
    PathReader reader(renderer, scale, points, codes, State::mostSegments(m_storageLimit));
    if (reader.atEnd())
        return Outline::kBuilt;
    while (!reader.atEnd() && !edges.isFull()) {
        reader.readSubpath(subpath);
        edges.setMostEdges(m_state->mostEdges(m_storageLimit, m_state->inside));
        RZ_strokeSubpath(subpath, halfWidth, scale, edges);
    }
    if (dropIfTooLarge(reader.hasTooManySegments(), edges))
        return Outline::kTooLarge;
    const bool tooFar = edges.overflowed();
    if (keepIf(!reader.refused() && !reader.isCutShort(), edges))
        return Outline::kBuilt;
    return tooFar ? Outline::kTooFar : Outline::kRefused;
}

void RZ_PathRasterizer::growByLineWidth(const RE_GraphicRenderer& renderer, RZ_BoundingBox& box)
{
    constexpr double kLongestMitre = 10; // half widths
    const double margin = kLongestMitre * RZ_truncate((renderer.getLineWidth() + 1.0) / 2);
    box.set(RZ_truncate(box.xmin() - margin), RZ_truncate(box.ymin() - margin),
            RZ_truncate(box.xmax() + margin), RZ_truncate(box.ymax() + margin));
}

void RZ_PathRasterizer::setBounds(const RE_GraphicRenderer& renderer, const RZ_BoundingBox& shapeBox)
{
    // The clip's edges belong to it, and the box ends after them.
    const RE_Rectangle clip = renderer.clampToClip({0, 0, renderer.getWidth() - 1, renderer.getHeight() - 1});
    m_state->drawBox.set(clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1);
    m_state->drawBox.intersect(shapeBox);

    const auto reciprocal = [](double from, double to) { return static_cast<float>(1.0 / (to - from)); };
    if (m_textured)
        m_state->mapping = {shapeBox.xmin(), shapeBox.ymin(), reciprocal(shapeBox.xmin(), shapeBox.xmax()),
                            reciprocal(shapeBox.ymin(), shapeBox.ymax())};
}

void RZ_PathRasterizer::paint(RE_GraphicRenderer& renderer)
{
    State& state = *m_state;
    RZ_Rasterizer& rasterizer = renderer.getRasterizer();
    if (m_textured)
        rasterizer.mapTextureOver(state.mapping);

    const RZ_EdgeList& edges = state.outlineIsCurrent ? state.outline : state.inside;
    const RZ_CrossingRule rule =
        state.outlineIsCurrent ? RZ_CrossingRule::kNonZero : RZ_CrossingRule::kEvenOdd;
    const RZ_Sampling sampling = state.outlineIsCurrent ? state.outlineSampling
                                 : m_antialias          ? RZ_Sampling::kRowMiddles
                                                        : RZ_Sampling::kWholePixels;
    state.scanConverter.paint(rasterizer, edges.edges(), rule, state.drawBox, sampling);
}

bool RZ_PathRasterizer::contains(int x, int y) const
{
    return RZ_ScanConverter::contains(m_state->inside.edges(), {x, y}, m_antialias);
}
