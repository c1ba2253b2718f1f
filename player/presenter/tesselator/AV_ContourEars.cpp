#include "player/presenter/tesselator/AV_Contour.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace {

constexpr float kTolerance = kTesselationTolerance;

/// Cuts triangles off a contour until nothing is left. Positions count in what is left, round and round.
class EarClipper {
public:
    EarClipper(const AV_Contour& contour, std::vector<AV_Corner>& triangles, AV_Allowance& allowance)
        : m_contour(contour), m_triangles(triangles), m_allowance(allowance), m_left(contour.size())
    {
        std::iota(m_left.begin(), m_left.end(), 0);
    }

    void run()
    {
        while (m_left.size() > 3 && !m_allowance.isSpent())
            clipNext();
        if (m_left.size() == 3)
            emit(0);
    }

private:
    [[nodiscard]] size_t indexAt(size_t position) const { return m_left[position % m_left.size()]; }
    [[nodiscard]] const AV_Corner& at(size_t position) const { return m_contour[indexAt(position)]; }

    /// Positive when the way from a over b to c turns to the inside.
    [[nodiscard]] float turn(const AV_Corner& a, const AV_Corner& b, const AV_Corner& c) const
    {
        const float cross = AV_cross(a.position, b.position, c.position);
        return m_contour.clockwise ? -cross : cross;
    }

    /// Whether no other corner lies in or on the triangle that starts at `first`.
    [[nodiscard]] bool isEmpty(size_t first)
    {
        const AV_Corner &a = at(first), &b = at(first + 1), &c = at(first + 2);
        const auto intrudes = [&](const AV_Corner& p) {
            const bool isTwin = p.twin != 0 && (p.twin == a.twin || p.twin == b.twin || p.twin == c.twin);
            return !isTwin && turn(a, b, p) > -kTolerance && turn(b, c, p) > -kTolerance
                   && turn(c, a, p) > -kTolerance;
        };
        size_t step = 3;
        while (step < m_left.size() && !intrudes(at(first + step)))
            ++step;
        return m_allowance.spend(step) && step == m_left.size();
    }

    void clipNext()
    {
        for (size_t first = 0; first < m_left.size() && m_allowance.spend(1); ++first) {
            const float corner = turn(at(first), at(first + 1), at(first + 2));
            if (corner < -kTolerance)
                continue;
            if (corner <= kTolerance || isEmpty(first))
                return clipEar(first);
            if (at(first + 3).position == at(first).position)
                return clipLoop(first);
        }
        // There is no ear, and still each pass must make progress.
        clipEar(0);
    }

    void clipEar(size_t first)
    {
        emit(first);
        m_left.erase(m_left.begin() + static_cast<ptrdiff_t>((first + 1) % m_left.size()));
    }

    /// Takes away a triangle that hangs on the rest by one point.
    void clipLoop(size_t first)
    {
        emit(first);
        for (const size_t index : {indexAt(first), indexAt(first + 1), indexAt(first + 2)})
            std::erase(m_left, index);
    }

    void emit(size_t first)
    {
        const std::array indices{indexAt(first), indexAt(first + 1), indexAt(first + 2)};
        std::array<AV_Corner, 3> triangle;
        for (size_t i = 0; i < 3; ++i) {
            const size_t next = indices[(i + 1) % 3];
            triangle[i] = m_contour[indices[i]];
            if (AV_isNear(triangle[i].position, m_contour[next].position))
                return;
            triangle[i].onOutline = triangle[i].onOutline && next == (indices[i] + 1) % m_contour.size();
        }
        m_triangles.insert(m_triangles.end(), triangle.begin(), triangle.end());
    }

    const AV_Contour& m_contour;
    std::vector<AV_Corner>& m_triangles;
    AV_Allowance& m_allowance;
    std::vector<size_t> m_left; ///< Indices into the contour.
};

} // namespace

void AV_clipEars(const AV_Contour& contour, std::vector<AV_Corner>& triangles, AV_Allowance& allowance)
{
    EarClipper(contour, triangles, allowance).run();
}
