#pragma once

// The arithmetic of the script classes, in doubles.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <numeric>
#include <utility>

/// The components of a vector, colour or rotation (axis, angle). Those that a class lacks are 0.
using ES_Vector = std::array<double, 4>;

/// Row-major. Points are row vectors, so a product applies its left factor first.
using ES_Matrix = std::array<double, 16>;

struct ES_Quaternion {
    double w, x, y, z;
};

[[nodiscard]] inline double ES_dot(const ES_Vector& a, const ES_Vector& b)
{
    return std::inner_product(a.begin(), a.end(), b.begin(), 0.0);
}

[[nodiscard]] inline ES_Vector ES_scale(const ES_Vector& a, double factor)
{
    return {a[0] * factor, a[1] * factor, a[2] * factor, a[3] * factor};
}

[[nodiscard]] inline ES_Vector ES_add(const ES_Vector& a, const ES_Vector& b)
{
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]};
}

[[nodiscard]] inline ES_Quaternion ES_conjugate(const ES_Quaternion& q)
{
    return {q.w, -q.x, -q.y, -q.z};
}

/// An axis of length 0 turns nothing.
[[nodiscard]] inline ES_Quaternion quaternionFromRotation(const ES_Vector& rotation)
{
    const auto [x, y, z, angle] = rotation;
    const double length = std::hypot(x, y, z);
    if (length == 0)
        return {1, 0, 0, 0};
    const double factor = std::sin(angle / 2) / length;
    return {std::cos(angle / 2), x * factor, y * factor, z * factor};
}

/// The angle lies in -pi..pi. What is the identity but for rounding gives (0, 0, 1, 0).
[[nodiscard]] inline ES_Vector rotationFromQuaternion(const ES_Quaternion& q)
{
    constexpr double kRounding = 1e-15;
    const double length = std::hypot(q.x, q.y, q.z);
    if (length < kRounding)
        return {0, 0, 1, 0};
    return {q.x / length, q.y / length, q.z / length, 2 * std::atan(length / q.w)};
}

[[nodiscard]] inline ES_Vector ES_cross(const ES_Vector& a, const ES_Vector& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0};
}

/// The rotation that turns the direction of `from` into that of `to` about an axis normal to both, with an
/// angle in 0..pi. The same direction, or a zero vector, gives (0, 0, 1, 0); opposite directions give a half
/// turn about an axis normal to `from`.
[[nodiscard]] inline ES_Vector ES_rotationBetween(const ES_Vector& from, const ES_Vector& to)
{
    constexpr double kParallel = 1e-12;
    const ES_Vector axis = ES_cross(from, to);
    const double sine = std::sqrt(ES_dot(axis, axis)); // both scaled by the product of the lengths
    const double cosine = ES_dot(from, to);
    const double lengths = std::sqrt(ES_dot(from, from) * ES_dot(to, to));
    if (sine > kParallel * lengths) {
        const ES_Vector unit = ES_scale(axis, 1 / sine);
        // Adding 0 turns -0 into 0, which a text form would show.
        return {unit[0] + 0.0, unit[1] + 0.0, unit[2] + 0.0, std::atan2(sine, cosine)};
    }
    if (lengths == 0 || cosine >= 0)
        return {0, 0, 1, 0};
    // Normal to `from` and to the coordinate axis least in line with it.
    const auto least =
        std::ranges::min_element(from.begin(), from.begin() + 3, {}, [](double c) { return std::abs(c); });
    ES_Vector other{};
    other[static_cast<size_t>(least - from.begin())] = 1;
    const ES_Vector normal = ES_cross(from, other);
    const ES_Vector unit = ES_scale(normal, 1 / std::sqrt(ES_dot(normal, normal)));
    return {unit[0], unit[1], unit[2], std::numbers::pi};
}

/// The Hamilton product b * a: first a, then b.
[[nodiscard]] inline ES_Quaternion quaternionMultiply(const ES_Quaternion& a, const ES_Quaternion& b)
{
    return {a.w * b.w - b.x * a.x - b.y * a.y - b.z * a.z, a.x * b.w + b.x * a.w - b.z * a.y + b.y * a.z,
            a.y * b.w + b.y * a.w - b.x * a.z + b.z * a.x, a.z * b.w + b.z * a.w - b.y * a.x + b.x * a.y};
}

[[nodiscard]] constexpr ES_Matrix matrixIdentity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

[[nodiscard]] inline ES_Matrix matrixMultiply(const ES_Matrix& a, const ES_Matrix& b)
{
    ES_Matrix product{};
    for (size_t i = 0; i < product.size(); ++i) {
        for (size_t k = 0; k < 4; ++k)
            product[i] += a[i / 4 * 4 + k] * b[4 * k + i % 4];
    }
    return product;
}

[[nodiscard]] inline ES_Matrix matrixFromQuaternion(const ES_Quaternion& q)
{
    const auto [w, x, y, z] = q;
    // clang-format off
    return {w * w + x * x - y * y - z * z, 2 * (w * z + x * y), 2 * (x * z - w * y), 0,
            2 * (x * y - w * z), w * w - x * x + y * y - z * z, 2 * (y * z + w * x), 0,
            2 * (x * z + w * y), 2 * (y * z - w * x), w * w - x * x - y * y + z * z, 0,
            0, 0, 0, 1};
    // clang-format on
}
