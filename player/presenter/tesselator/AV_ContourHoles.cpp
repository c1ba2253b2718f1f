#include "player/presenter/geometry/AV_VertexData.h"
#include "player/presenter/tesselator/AV_Contour.h"

#include <algorithm>
#include <deque>
#include <optional>

namespace {

constexpr float kTolerance = kTesselationTolerance;

struct Region {
    AV_Contour outer;
    std::deque<AV_Contour> holes;
};

void measure(AV_Contour& contour)
{
    float sum = 0;
    for (size_t i = 1; i + 1 < contour.size(); ++i)
        sum += AV_cross(contour[0].position, contour[i].position, contour[i + 1].position);
    contour.clockwise = sum <= 0;
    contour.area = std::isnan(sum) ? 0 : std::abs(sum);
}

/// Tests the middle of an edge, since the loops of a contour that was split meet at their corners.
bool liesInside(const AV_Contour& inner, const AV_Contour& ring, AV_Allowance& allowance)
{
    if (!allowance.spend(ring.size()))
        return false;
    const float x = (inner[1].position.x + inner[2].position.x) / 2;
    const float y = (inner[1].position.y + inner[2].position.y) / 2;
    bool inside = false;
    for (size_t i = 0; i < ring.size(); ++i) {
        const AV_Vector2 p = ring[i + 1].position;
        const AV_Vector2 q = ring[i].position;
        if ((p.y <= y) != (q.y <= y) && x < p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y))
            inside = !inside;
    }
    return inside;
}

/// Makes `contour` the outer of a region that it surrounds: the old outer becomes its hole, and the old holes
/// become islands.
void enclose(std::vector<Region>& regions, size_t index, AV_Contour contour)
{
    Region enclosed = std::exchange(regions[index], Region{std::move(contour)});
    regions[index].holes.push_back(std::move(enclosed.outer));
    for (AV_Contour& hole : enclosed.holes)
        regions.insert(regions.begin() + static_cast<ptrdiff_t>(++index), Region{std::move(hole)});
}

void place(std::vector<Region>& regions, AV_Contour contour, AV_Allowance& allowance)
{
    const auto surroundsContour = [&](const AV_Contour& other) {
        return liesInside(contour, other, allowance);
    };
    const auto liesInContour = [&](const AV_Contour& other) { return liesInside(other, contour, allowance); };
    for (size_t i = 0; i < regions.size() && !allowance.isSpent(); ++i) {
        Region& region = regions[i];
        if (!surroundsContour(region.outer)) {
            if (liesInContour(region.outer))
                return enclose(regions, i, std::move(contour));
        } else if (std::ranges::none_of(region.holes, surroundsContour)) {
            std::erase_if(region.holes, liesInContour);
            region.holes.push_back(std::move(contour));
            return;
        }
        // What lies in a hole is an island, unless a later region, itself an island, takes it.
    }
    regions.push_back({std::move(contour)});
}

/// A straight way from a corner of an outer contour to a corner of its hole.
class Bridge {
public:
    Bridge(AV_Vector2 a, AV_Vector2 b) : m_a(a), m_b(b), m_box(AV_Box::around(a, b).widened(kTolerance)) {}

    /// Whether no edge of `ring` is in the way, apart from the two at the corner where the bridge lands.
    [[nodiscard]] bool clears(const AV_Contour& ring, std::optional<size_t> landing,
                              AV_Allowance& allowance) const
    {
        size_t edge = 0;
        while (edge < ring.size()
               && (edge == landing || (edge + 1) % ring.size() == landing
                   || !isBlockedBy(ring[edge].position, ring[edge + 1].position)))
            ++edge;
        return allowance.spend(edge + 1) && edge == ring.size();
    }

private:
    /// Touching counts.
    [[nodiscard]] bool isBlockedBy(AV_Vector2 c, AV_Vector2 d) const
    {
        if (m_box.isBeside(c, d))
            return false;
        const AV_Vector2 bridge{m_b.x - m_a.x, m_b.y - m_a.y};
        const AV_Vector2 edge{d.x - c.x, d.y - c.y};
        const float denominator = edge.y * bridge.x - edge.x * bridge.y;
        const float offEdge = (m_a.y - c.y) * edge.x - (m_a.x - c.x) * edge.y;
        if (std::abs(denominator) >= kTolerance) {
            const float offBridge = (m_a.y - c.y) * bridge.x - (m_a.x - c.x) * bridge.y;
            const auto isWithin = [](float along) { return along > -kTolerance && along < 1 + kTolerance; };
            return isWithin(offEdge / denominator) && isWithin(offBridge / denominator);
        }
        const auto axis = std::abs(bridge.x) < kTolerance ? &AV_Vector2::y : &AV_Vector2::x;
        const auto isAtBothEnds = [&](AV_Vector2 point) {
            return std::abs(point.*axis - m_a.*axis) < kTolerance
                   && std::abs(point.*axis - m_b.*axis) < kTolerance;
        };
        return std::abs(offEdge) < kTolerance && (isAtBothEnds(c) || isAtBothEnds(d));
    }

    AV_Vector2 m_a;
    AV_Vector2 m_b;
    AV_Box m_box;
};

/// Leads the outer from its corner `a` over to the hole's corner `b`, once round the hole, and back.
void join(AV_Contour& outer, size_t a, const AV_Contour& hole, size_t b)
{
    // The outer grows with each bridge, so its size gives numbers that no other bridge has.
    const auto twin = static_cast<uint32_t>(outer.size());
    std::vector<AV_Corner> detour;
    for (size_t i = 0; i <= hole.size(); ++i)
        detour.push_back(hole[b + i]);
    detour.front().twin = detour.back().twin = twin + 1;
    detour.back().onOutline = false;

    outer.corners[a].twin = twin;
    detour.push_back(outer[a]);
    outer.corners[a].onOutline = false;
    outer.corners.insert(outer.corners.begin() + static_cast<ptrdiff_t>(a + 1), detour.begin(), detour.end());
}

bool joinFirstHole(Region& region, AV_Allowance& allowance)
{
    const AV_Contour& hole = region.holes.front();
    for (size_t a = 0; a < region.outer.size() && !allowance.isSpent(); ++a) {
        for (size_t b = 0; b < hole.size() && !allowance.isSpent(); ++b) {
            const Bridge bridge(region.outer[a].position, hole[b].position);
            const auto clears = [&](const AV_Contour& other) {
                return bridge.clears(other, std::nullopt, allowance);
            };
            if (bridge.clears(region.outer, a, allowance) && bridge.clears(hole, b, allowance)
                && std::all_of(region.holes.begin() + 1, region.holes.end(), clears)) {
                join(region.outer, a, hole, b);
                region.holes.pop_front();
                return true;
            }
        }
    }
    return false;
}

/// A hole that the others hide from the outer waits until they have become part of it.
void joinHoles(Region& region, AV_Allowance& allowance)
{
    for (AV_Contour& hole : region.holes) {
        if (hole.clockwise == region.outer.clockwise) {
            std::ranges::reverse(hole.corners);
            hole.clockwise = !hole.clockwise;
        }
    }
    for (size_t failures = 0; failures < region.holes.size();) {
        if (joinFirstHole(region, allowance)) {
            failures = 0;
        } else {
            ++failures;
            region.holes.push_back(std::move(region.holes.front()));
            region.holes.pop_front();
        }
    }
}

} // namespace

std::vector<AV_Contour> AV_joinHoles(std::vector<AV_Contour> contours, AV_Allowance& allowance)
{
    std::ranges::for_each(contours, measure);
    std::ranges::stable_sort(contours, std::greater(), &AV_Contour::area);
    std::vector<Region> regions;
    for (AV_Contour& contour : contours)
        place(regions, std::move(contour), allowance);

    std::vector<AV_Contour> joined;
    for (Region& region : regions) {
        joinHoles(region, allowance);
        joined.push_back(std::move(region.outer));
        std::ranges::move(region.holes, std::back_inserter(joined));
    }
    return joined;
}
