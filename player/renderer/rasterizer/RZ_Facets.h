#pragma once

#include "player/renderer/rasterizer/RZ_Canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

/// What changes across one triangle of a fill: the three channels of a colour, or the two texel coordinates.
using RZ_Planes = std::array<RZ_Plane, 3>;

/// The triangles of one anti-aliased fill, each with the planes of the colour or texel that change across it.
/// The fill is scanned as one shape, so that the edges that triangles share show no seam, and each of its
/// pixels takes its value from the triangle that holds the pixel's centre, or failing that from the nearest.
///
/// Owned by the rasterizer; host thread only.
class RZ_Facets {
public:
    /// The values of one corner, channel by channel.
    using Values = std::array<double, 3>;

    void clear()
    {
        m_facets.clear();
        m_rowReady = false;
    }

    /// Adds a triangle with its corners in quarter pixels. One that covers nothing is left out. Beyond the
    /// triangle, a value is held at most `headroom` below its highest corner's.
    void add(const std::array<RE_Point, 3>& corners, const std::array<Values, 3>& values, double headroom);

    [[nodiscard]] bool empty() const { return m_facets.empty(); }

    /// Whether one set of planes gives the values of every triangle's corners, within `tolerance` and what
    /// the grid of the corners makes. Then they serve for the whole fill, held between its lowest and
    /// highest.
    [[nodiscard]] bool areAlike(double tolerance, RZ_Planes& shared) const;

    /// Cuts the pixels x0 to x1 - 1 of row y into pieces that each take their values from one triangle, and
    /// calls paint(from, to, planes) for each, from left to right.
    template <typename Paint>
    void split(int x0, int x1, int y, Paint paint)
    {
        prepareRow(y);
        for (int x = x0; x < x1;) {
            const auto [reach, inside] = nearest(x + 0.5);
            int end = x + 1;
            if (inside)
                end = static_cast<int>(std::clamp(std::floor(reach->right + 0.5), static_cast<double>(end),
                                                  static_cast<double>(x1)));
            paint(x, end, m_facets[reach->facet].planes);
            x = end;
        }
    }

private:
    using Point = std::array<double, 2>;

    struct Facet {
        std::array<Point, 3> corners; ///< In pixels.
        std::array<Values, 3> values;
        double top = 0;
        double bottom = 0;
        RZ_Planes planes;
    };

    /// Where the middle of a row, or the nearest line of a triangle to it, crosses the triangle.
    struct Reach {
        double left = 0;
        double right = 0;
        double off = 0; ///< How far that line lies from the middle of the row.
        size_t facet = 0;
    };

    /// The planes through three corners; false when they lie on a line.
    static bool fit(const std::array<Point, 3>& corners, const std::array<Values, 3>& values,
                    RZ_Planes& planes);
    void prepareRow(int y);
    [[nodiscard]] std::pair<const Reach*, bool> nearest(double x) const;
    [[nodiscard]] static Reach reachAt(const Facet& facet, double y, size_t index);

    std::vector<Facet> m_facets;
    std::vector<Reach> m_row;
    int m_rowY = 0;
    bool m_rowReady = false;
};
