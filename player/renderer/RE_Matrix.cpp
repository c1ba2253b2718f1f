/*
 * Does the arithmetic of a 4 x 4 column-major matrix, changing the matrix in place. Translation
 * runs the offset through the current matrix, scaling touches the three axis columns directly, and
 * rotation builds a matrix and hands it to the general product. Inversion works on a copy,
 * clearing one diagonal after another in ascending order, and stores its result only once all four
 * have succeeded.
 */
#include "player/renderer/RE_Matrix.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr size_t kSize = 4;

float& at(RE_Matrix::Elements& elements, size_t row, size_t column)
{
    return elements[kSize * column + row];
}

/// A matrix under Gauss-Jordan elimination, beside the identity that turns into its inverse.
struct Elimination {
    RE_Matrix::Elements source;
    RE_Matrix::Elements inverse = RE_Matrix().elements();

    // Runs one row operation over both matrices. They must change in step, or the right-hand one
    // would not end as the inverse.
    template <typename Operation>
    void forEachColumn(Operation operation)
    {
        for (size_t column = 0; column < kSize; ++column) {
            operation(&at(source, 0, column));
            operation(&at(inverse, 0, column));
        }
    }

    /// Leaves a 1 on the diagonal and zeros in the rest of that column; false when the matrix is singular.
    bool eliminate(size_t diagonal)
    {
        // The search starts at the diagonal because the rows above already hold finished pivots.
        // Taking the largest candidate keeps every later factor within -1 to 1, which limits
        // rounding errors.
        size_t largest = diagonal;
        for (size_t row = diagonal + 1; row < kSize; ++row) {
            if (std::abs(at(source, row, diagonal)) > std::abs(at(source, largest, diagonal)))
                largest = row;
        }
        const float pivot = at(source, largest, diagonal);
        if (pivot == 0)
            return false;
        forEachColumn([=](float* column) {
            std::swap(column[largest], column[diagonal]);
            column[diagonal] /= pivot;
        });

        for (size_t row = 0; row < kSize; ++row) {
            // Read before the subtraction, which turns this very element into 0.
            const float factor = at(source, row, diagonal);
            if (row != diagonal)
                forEachColumn([=](float* column) { column[row] -= factor * column[diagonal]; });
        }
        return true;
    }
};

} // namespace

void RE_Matrix::copyFrom(std::span<const float, 16> source)
{
    std::ranges::copy(source, m_elements.begin());
}

void RE_Matrix::copyTo(std::span<float, 16> destination) const
{
    std::ranges::copy(m_elements, destination.begin());
}

void RE_Matrix::setTranslation(float x, float y, float z)
{
    m_elements[12] = x;
    m_elements[13] = y;
    m_elements[14] = z;
}

void RE_Matrix::translate(float x, float y, float z)
{
    // The old translation is included: with an x scale of 2 and an x translation of 5,
    // translate(3, 0, 0) gives 2 * 3 + 5 = 11.
    const RE_Vector3 origin = transformPoint({x, y, z});
    setTranslation(origin.x, origin.y, origin.z);
}

void RE_Matrix::scale(float x, float y, float z)
{
    for (size_t row = 0; row < kSize; ++row) {
        at(m_elements, row, 0) *= x;
        at(m_elements, row, 1) *= y;
        at(m_elements, row, 2) *= z;
    }
}

void RE_Matrix::rotate(float x, float y, float z, float angle)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    if (angle == 0 || length == 0)
        return;
    x /= length;
    y /= length;
    z /= length;

    // Each row of the initializer below is one column of the matrix. A quarter turn about z has c
    // = 0 and s = 1, so (1, 0, 0) goes to (0, 1, 0).
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1 - c;
    // clang-format off
    multiply(RE_Matrix({t * x * x + c,     t * x * y + s * z, t * x * z - s * y, 0,
                        t * x * y - s * z, t * y * y + c,     t * y * z + s * x, 0,
                        t * x * z + s * y, t * y * z - s * x, t * z * z + c,     0,
                        0,                 0,                 0,                 1}));
    // clang-format on
}

void RE_Matrix::multiply(const RE_Matrix& other)
{
    // Collected apart from the operands, so that `other` may be this matrix.
    Elements product{};
    for (size_t column = 0; column < kSize; ++column) {
        for (size_t k = 0; k < kSize; ++k) {
            for (size_t row = 0; row < kSize; ++row)
                at(product, row, column) += at(m_elements, row, k) * other[kSize * column + k];
        }
    }
    m_elements = product;
}

void RE_Matrix::invert(const RE_Matrix& source)
{
    Elimination elimination{source.m_elements};
    for (size_t diagonal = 0; diagonal < kSize; ++diagonal) {
        if (!elimination.eliminate(diagonal))
            return identity();
    }
    m_elements = elimination.inverse;
}

RE_Vector3 RE_Matrix::extractScale()
{
    const auto normalise = [this](size_t column) {
        constexpr double kShortestAxis = 1e-10;
        const std::span<float, 3> axis(&at(m_elements, 0, column), 3);
        const auto length = static_cast<float>(std::hypot(double{axis[0]}, double{axis[1]}, double{axis[2]}));
        // A shorter axis stays as it is, which avoids dividing by zero. Otherwise (0, 3, 4)
        // returns 5 and becomes (0, 0.6, 0.8).
        if (length > kShortestAxis) {
            for (float& element : axis)
                element /= length;
        }
        return length;
    };
    return {normalise(0), normalise(1), normalise(2)};
}
