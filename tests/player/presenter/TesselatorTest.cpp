/*
 * Feeds rings of points to a tesselator and judges the triangles by two sums: the area they cover
 * and the length of the edges flagged as outline. A helper opens a contour, adds its points and
 * closes it, ring after ring, before it asks for the triangles. The expected sums are worked out
 * by hand for a table of small cases and by formula for random rings. The last test hands over a
 * ring with a huge number of crossings and looks only at the log.
 */
#include "player/presenter/tesselator/AV_Tesselator.h"
#include "tests/support/Environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <random>

namespace {

using Ring = std::vector<AV_Vector2>;
using Triangles = std::vector<AV_Corner>;

Ring square(float x, float y, float side)
{
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

Ring reversed(Ring ring)
{
    std::ranges::reverse(ring);
    return ring;
}

/// The texture coordinates are the positions.
Triangles tesselate(const std::vector<Ring>& rings)
{
    AV_Tesselator tesselator;
    for (const Ring& ring : rings) {
        tesselator.newContour();
        for (const AV_Vector2 point : ring)
            tesselator.addPoint(point, point);
        tesselator.endContour();
    }
    return tesselator.tesselate();
}

double areaOf(const Triangles& corners)
{
    double area = 0;
    // Corners come in threes, and each triangle adds its area whichever way round it winds.
    for (size_t i = 0; i < corners.size(); i += 3)
        area += std::abs(AV_cross(corners[i].position, corners[i + 1].position, corners[i + 2].position)) / 2;
    return area;
}

double outlineOf(const Triangles& corners)
{
    double length = 0;
    for (size_t i = 0; i < corners.size(); ++i) {
        const AV_Vector2 from = corners[i].position;
        // A corner's flag belongs to the edge that starts there, and the edge of a third corner
        // runs back to the first: for i = 5 the index is 5 - 2 + 0 = 3.
        const AV_Vector2 to = corners[i - i % 3 + (i + 1) % 3].position;
        length += corners[i].onOutline ? std::hypot(to.x - from.x, to.y - from.y) : 0;
    }
    return length;
}

TEST(Tesselator, FillsByTheEvenOddRuleAndFlagsOnlyTheOutline)
{
    const Ring outer = square(0, 0, 100);
    const Ring hole = square(25, 25, 50);
    const Ring island = square(40, 40, 20);
    // The outer square gives an area of 10000 and an outline of 400. The hole takes off 2500 and
    // adds 200, the island gives back 400 and adds 80.
    const struct {
        const char* name;
        std::vector<Ring> rings;
        double area, outline;
    } cases[] = {
        {"square", {outer}, 10000, 400},
        {"hole", {outer, hole}, 7500, 600},
        {"hole the other way round, and first", {reversed(hole), outer}, 7500, 600},
        {"island", {island, outer, hole}, 7900, 680},
        {"hole in an island", {outer, hole, island, square(45, 45, 10)}, 7800, 720},
        {"two holes", {outer, square(10, 40, 20), square(60, 45, 10)}, 9500, 520},
        {"apart", {outer, square(200, 0, 10)}, 10100, 440},
        {"bow-tie", {{{0, 0}, {100, 100}, {100, 0}, {0, 100}}}, 5000, 200 + 200 * std::numbers::sqrt2},
        {"closed", {{{0, 0}, {30, 0}, {0, 40}, {0, 0}}}, 600, 120},
        {"collinear", {{{0, 0}, {10, 0}, {30, 0}, {0, 40}}}, 600, 120},
        {"not finite", {{{0, 0}, {NAN, 5}, {30, 0}, {INFINITY, 1}, {0, 40}}}, 600, 120},
        {"too few points", {{}, {{1, 1}}, {{1, 1}, {5, 5}}}, 0, 0},
        {"nothing", {}, 0, 0},
    };
    for (auto [name, rings, area, outline] : cases) {
        for (const char* winding : {"as given", "reversed"}) {
            const Triangles triangles = tesselate(rings);
            EXPECT_NEAR(areaOf(triangles), area, 0.01) << name << ", " << winding;
            EXPECT_NEAR(outlineOf(triangles), outline, 0.01) << name << ", " << winding;
            for (const AV_Corner& corner : triangles)
                EXPECT_EQ(corner.texCoord, corner.position) << name << ", " << winding;
            // The binding is a copy of the case, so its rings can be turned round in place for the
            // second pass.
            std::ranges::transform(rings, rings.begin(), reversed);
        }
    }
}

TEST(Tesselator, CoversJaggedRingsWithHolesExactly)
{
    std::mt19937 random(1);
    double expected = 0;
    // Adds its area, by the shoelace formula, with the sign given.
    const auto jagged = [&](AV_Vector2 centre, float inner, float outer, int count, int sign) {
        Ring ring;
        for (int i = 0; i < count; ++i) {
            const float angle =
                2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(count);
            const float radius = std::uniform_real_distribution(inner, outer)(random);
            ring.push_back({centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)});
        }
        // The points go round the centre by rising angle, so the ring cannot cross itself and its
        // triangles with the centre add up to its area.
        for (size_t i = 0; i < ring.size(); ++i)
            expected += sign * AV_cross(centre, ring[i], ring[(i + 1) % ring.size()]) / 2.0;
        return ring;
    };
    for (int round = 0; round < 200; ++round) {
        expected = 0;
        std::vector<Ring> rings{jagged({0, 0}, 100, 200, 12 + round % 30, 1)};
        for (int i = 0; i < round % 10; ++i) {
            // Hole centres are at least 45 apart and radii stay within 20, so holes never meet.
            // The furthest reaches about 64 + 20 = 84 from the origin, while the outer ring's
            // edges stay beyond 96.
            const AV_Vector2 centre{static_cast<float>(i % 3 * 45 - 45), static_cast<float>(i / 3 * 45 - 45)};
            rings.push_back(jagged(centre, 5, 20, 3 + round % 7, -1));
        }
        ASSERT_NEAR(areaOf(tesselate(rings)), expected, 0.5) << "round " << round;
    }
}

TEST(Tesselator, GivesUpOnAScribble)
{
    std::mt19937 random(1);
    std::uniform_real_distribution<float> anywhere(-100, 100);
    // 3000 edges make about 4.5 million pairs, a good part of which cross.
    Ring scribble(3000);
    std::ranges::generate(scribble, [&] { return AV_Vector2{anywhere(random), anywhere(random)}; });
    const LogCapture log;
    tesselate({scribble});
    EXPECT_EQ(log.count("too intricate"), 1u);
}

} // namespace
