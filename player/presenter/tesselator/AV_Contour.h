#pragma once

// The rings that AV_Tesselator works on, and the three stages that turn them into triangles.

#include "general/os/OS_Interrupt.h"
#include "player/presenter/AV_Event.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

/// The tolerance of every geometric test.
inline constexpr float kTesselationTolerance = 0.0001f;

/// A corner of a contour or of a triangle.
struct AV_Corner {
    AV_Vector2 position;
    AV_Vector2 texCoord;
    bool onOutline = true; ///< Whether the edge to the next corner is part of a contour that was given.
    uint32_t twin = 0;     ///< Unless 0, shared by the two corners at one end of a bridge.
};

/// A closed ring.
struct AV_Contour {
    std::vector<AV_Corner> corners;
    bool clockwise = false; ///< With y upwards.
    float area = 0;         ///< Doubled.

    [[nodiscard]] size_t size() const { return corners.size(); }
    /// Counts round the ring, up to twice.
    [[nodiscard]] const AV_Corner& operator[](size_t i) const { return corners[i < size() ? i : i - size()]; }
};

/// The stages are brute force, up to cubic, and a scene chooses their input. So each pays for its steps from
/// a common allowance, and gives up when that is spent.
class AV_Allowance {
public:
    /// A process that is asked to end spends the rest: the triangles would not be drawn.
    [[nodiscard]] bool spend(size_t steps)
    {
        m_left -= static_cast<int64_t>(steps);
        m_sinceLook += static_cast<int64_t>(steps);
        if (m_sinceLook >= kStepsBetweenLooks) {
            m_sinceLook = 0;
            if (OS_isInterruptRequested())
                m_left = -1;
        }
        return !isSpent();
    }

    [[nodiscard]] bool isSpent() const { return m_left < 0; }

private:
    static constexpr int64_t kStepsBetweenLooks = 1 << 16;

    int64_t m_left = 100'000'000;
    int64_t m_sinceLook = 0;
};

[[nodiscard]] inline bool AV_isNear(AV_Vector2 a, AV_Vector2 b)
{
    return std::abs(a.x - b.x) < kTesselationTolerance && std::abs(a.y - b.y) < kTesselationTolerance;
}

/// Twice the area of a triangle; positive when it runs counter-clockwise.
[[nodiscard]] inline float AV_cross(AV_Vector2 a, AV_Vector2 b, AV_Vector2 c)
{
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

/// The loops into which a contour falls when it is cut where it crosses itself.
[[nodiscard]] std::vector<AV_Contour> AV_splitContour(const AV_Contour& contour, AV_Allowance& allowance);

/// Finds out which contours are holes, and joins each to the contour around it by a bridge. A hole that no
/// bridge reaches stays a contour of its own. Every contour needs three corners.
[[nodiscard]] std::vector<AV_Contour> AV_joinHoles(std::vector<AV_Contour> contours, AV_Allowance& allowance);

/// Appends three corners for each triangle of a contour that AV_joinHoles() gave.
void AV_clipEars(const AV_Contour& contour, std::vector<AV_Corner>& triangles, AV_Allowance& allowance);
