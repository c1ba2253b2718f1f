#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <span>

struct RE_Vector3 {
    float x = 0;
    float y = 0;
    float z = 0;
};

/// A 4 x 4 matrix that acts on column vectors; the identity when new. Element (row, column) has the index
/// 4 * column + row, so the translation is at 12, 13 and 14.
///
/// translate(), scale(), rotate() and multiply() multiply on the right: the operation named last is the
/// first to act on a point.
class RE_Matrix {
public:
    using Elements = std::array<float, 16>;

    constexpr RE_Matrix() = default;
    explicit constexpr RE_Matrix(const Elements& elements) : m_elements(elements) {}

    [[nodiscard]] float operator[](size_t index) const { return m_elements[index]; }
    [[nodiscard]] const Elements& elements() const { return m_elements; }
    bool operator==(const RE_Matrix&) const = default;

    void identity() { *this = RE_Matrix(); }
    void copyFrom(std::span<const float, 16> source);
    void copyTo(std::span<float, 16> destination) const;

    void setTranslation(float x, float y, float z);
    [[nodiscard]] RE_Vector3 getTranslation() const
    {
        return {m_elements[12], m_elements[13], m_elements[14]};
    }

    void translate(float x, float y, float z);
    void scale(float x, float y, float z);
    /// Rotates by `angle` radians about an axis of any length; a null axis changes nothing.
    void rotate(float x, float y, float z, float angle);
    void multiply(const RE_Matrix& other);

    /// Becomes the inverse of `source`, which may be this matrix; the identity when there is no inverse.
    void invert(const RE_Matrix& source);

    /// Whether the x-y plane is squashed onto a line or a point (or lost to NaN): what is drawn in it then
    /// covers nothing, and no point of it can be found again.
    [[nodiscard]] bool flattensPlane() const
    {
        const double area = double{m_elements[0]} * m_elements[5] - double{m_elements[1]} * m_elements[4];
        return !(std::abs(area) > 0);
    }

    /// Normalises the three axes in place and returns the lengths that they had.
    RE_Vector3 extractScale();

    [[nodiscard]] RE_Vector3 transformPoint(RE_Vector3 point) const
    {
        const Elements& m = m_elements;
        return {m[0] * point.x + m[4] * point.y + m[8] * point.z + m[12],
                m[1] * point.x + m[5] * point.y + m[9] * point.z + m[13],
                m[2] * point.x + m[6] * point.y + m[10] * point.z + m[14]};
    }

private:
    Elements m_elements = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
