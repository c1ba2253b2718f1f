/*
 * Cuts a ring where its edges cross and sorts the pieces into loops. findCrossings() compares the
 * edges pair by pair, cutIntoPieces() puts a new corner on both edges at each crossing and links
 * the two, and AV_splitContour() follows the links. The loops keep the default direction and area,
 * which AV_joinHoles() measures.
 */
#include "player/presenter/geometry/AV_VertexData.h"
#include "player/presenter/tesselator/AV_Contour.h"

#include <algorithm>
#include <optional>

namespace {

/// Where an edge is cut.
struct Cut {
    size_t edge;
    double along; ///< From 0 at the edge's start to 1 at its end.
    size_t crossing;
};

struct Crossings {
    std::vector<AV_Vector2> points;
    std::vector<Cut> cuts; ///< Two for each point.
};

struct Intersection {
    AV_Vector2 point;
    double alongFirst;
    double alongSecond;
};

// Solves for both edges at once, in doubles: (0,0)-(2,2) and (0,2)-(2,0) give a denominator of -8,
// 0.5 along each edge, and the point (1,1).
std::optional<Intersection> intersect(AV_Vector2 a, AV_Vector2 b, AV_Vector2 c, AV_Vector2 d)
{
    const AV_Box first = AV_Box::around(a, b);
    if (first.isBeside(c, d) || a == c || a == d || b == c || b == d)
        return std::nullopt;
    const double abX = double{b.x} - a.x, abY = double{b.y} - a.y;
    const double cdX = double{d.x} - c.x, cdY = double{d.y} - c.y;
    const double caX = double{a.x} - c.x, caY = double{a.y} - c.y;
    const double denominator = cdY * abX - cdX * abY;
    if (denominator == 0)
        return std::nullopt;
    const double alongFirst = (caY * cdX - caX * cdY) / denominator;
    const double alongSecond = (caY * abX - caX * abY) / denominator;
    const AV_Vector2 point{static_cast<float>(a.x + alongFirst * abX),
                           static_cast<float>(a.y + alongFirst * abY)};
    if (!first.widened(kTesselationTolerance).contains(point)
        || !AV_Box::around(c, d).widened(kTesselationTolerance).contains(point))
        return std::nullopt;
    // The boxes were widened by the tolerance, so a point just past an end can get here; the clamp
    // keeps its place within the edge.
    return Intersection{point, std::clamp(alongFirst, 0.0, 1.0), std::clamp(alongSecond, 0.0, 1.0)};
}

Crossings findCrossings(const AV_Contour& ring, AV_Allowance& allowance)
{
    Crossings found;
    for (size_t i = 0; i < ring.size() && allowance.spend(ring.size() - i); ++i) {
        for (size_t j = i + 1; j < ring.size(); ++j) {
            const std::optional<Intersection> hit =
                intersect(ring[i].position, ring[i + 1].position, ring[j].position, ring[j + 1].position);
            // A third edge through a known point is not cut there, so each point keeps exactly two
            // cuts, as the swap in cutIntoPieces() needs. When the allowance runs out, the
            // crossings found so far stay usable.
            if (!hit || !allowance.spend(found.points.size())
                || std::ranges::any_of(found.points,
                                       [&](AV_Vector2 known) { return AV_isNear(known, hit->point); }))
                continue;
            found.cuts.push_back({i, hit->alongFirst, found.points.size()});
            found.cuts.push_back({j, hit->alongSecond, found.points.size()});
            found.points.push_back(hit->point);
        }
    }
    return found;
}

/// A corner of the ring that has been cut, with the piece of edge that starts there.
struct Piece {
    AV_Corner start;
    size_t turn; ///< The piece on which a trace goes on from here: at a crossing the other edge's.
    bool traced = false;
};

AV_Vector2 mix(AV_Vector2 from, AV_Vector2 to, float part)
{
    return {from.x + (to.x - from.x) * part, from.y + (to.y - from.y) * part};
}

std::vector<Piece> cutIntoPieces(const AV_Contour& ring, Crossings crossings)
{
    // Sorted by edge and by place along it, so that one pass over the ring uses up the cuts.
    std::ranges::stable_sort(crossings.cuts, {},
                             [](const Cut& cut) { return std::pair(cut.edge, cut.along); });
    std::vector<Piece> pieces;
    std::vector<std::optional<size_t>> firstPieceAt(crossings.points.size());
    auto cut = crossings.cuts.begin();
    for (size_t edge = 0; edge < ring.size(); ++edge) {
        pieces.push_back({ring[edge], pieces.size()});
        for (; cut != crossings.cuts.end() && cut->edge == edge; ++cut) {
            const size_t index = pieces.size();
            const AV_Vector2 texCoord =
                mix(ring[edge].texCoord, ring[edge + 1].texCoord, static_cast<float>(cut->along));
            pieces.push_back({{crossings.points[cut->crossing], texCoord}, index});
            // The second piece at a crossing finds the first and trades turns with it, so a trace
            // that arrives on one edge leaves on the other.
            if (const std::optional<size_t> other = std::exchange(firstPieceAt[cut->crossing], index))
                std::swap(pieces[*other].turn, pieces[index].turn);
        }
    }
    return pieces;
}

} // namespace

std::vector<AV_Contour> AV_splitContour(const AV_Contour& contour, AV_Allowance& allowance)
{
    std::vector<Piece> pieces = cutIntoPieces(contour, findCrossings(contour, allowance));
    std::vector<AV_Contour> loops;
    for (size_t first = 0; first < pieces.size(); ++first) {
        if (pieces[first].traced)
            continue;
        AV_Contour& loop = loops.emplace_back();
        // In a figure of eight with corners 0 to 3 whose edges 0 and 2 cross, one loop is corner
        // 0, the crossing and corner 3, the other the crossing, corner 1 and corner 2. The turns
        // are a permutation of the pieces, so a trace ends at the piece where it began.
        for (size_t i = first; !std::exchange(pieces[i].traced, true);
             i = pieces[(i + 1) % pieces.size()].turn)
            loop.corners.push_back(pieces[i].start);
    }
    return loops;
}
