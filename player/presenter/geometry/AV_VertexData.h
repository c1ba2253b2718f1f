#pragma once

#include "general/scenegraph/SG_Fields.h"
#include "player/presenter/AV_Event.h"
#include "player/renderer/RE_GraphicRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>

// Checked views on the lists from which geometries are made. Each takes a field, or null for an empty list,
// and is valid until that field changes: make them where they are used.

/// The "point" field of a Coordinate2D or a TextureCoordinate.
class AV_Points {
public:
    explicit AV_Points(const SG_MFVec2f* field) : m_floats(field ? field->getValues() : Floats()) {}

    [[nodiscard]] int size() const { return static_cast<int>(m_floats.size() / 2); }

    /// Nothing outside the list.
    [[nodiscard]] std::optional<AV_Vector2> get(int index) const
    {
        return index >= 0 && index < size() ? std::optional((*this)[index]) : std::nullopt;
    }

    /// For an index that is known to be inside.
    [[nodiscard]] AV_Vector2 operator[](int index) const
    {
        const size_t first = 2 * static_cast<size_t>(index);
        return {m_floats[first], m_floats[first + 1]};
    }

private:
    using Floats = std::span<const float>;

    Floats m_floats;
};

/// The "color" field of a Color.
class AV_Colors {
public:
    explicit AV_Colors(const SG_MFColor* field) : m_field(field) {}

    [[nodiscard]] int size() const { return m_field ? m_field->getCount() : 0; }

    /// Makes an entry the current colour, keeping the alpha. Does nothing outside the list.
    void select(RE_GraphicRenderer& graphics, int index) const
    {
        if (index < 0 || index >= size())
            return;
        const std::span<const float> color = m_field->getElement(index);
        graphics.setColor(color[0], color[1], color[2], graphics.getAlpha());
    }

private:
    const SG_MFColor* m_field;
};

/// A list of indices into another list. An empty one stands for 0, 1, 2 and so on.
class AV_Indices {
public:
    /// The entry that ends a polyline or a face.
    static constexpr int kEnd = -1;

    /// `implicitSize` is the size that an empty list is taken to have.
    AV_Indices(const SG_MFInt32* field, int implicitSize)
        : m_values(field ? field->getValues() : std::span<const int32_t>()),
          m_size(m_values.empty() ? implicitSize : static_cast<int>(m_values.size()))
    {}

    [[nodiscard]] bool isImplicit() const { return m_values.empty(); }
    [[nodiscard]] int size() const { return m_size; }

    /// kEnd outside the list.
    [[nodiscard]] int operator[](int position) const
    {
        if (position < 0 || position >= m_size)
            return kEnd;
        return isImplicit() ? position : m_values[static_cast<size_t>(position)];
    }

private:
    std::span<const int32_t> m_values;
    int m_size;
};

/// The smallest upright box around some points.
struct AV_Box {
    static constexpr float kFar = std::numeric_limits<float>::max();

    AV_Vector2 min{kFar, kFar};
    AV_Vector2 max{-kFar, -kFar};

    /// Around the points that `indices` names; those that do not exist are left out.
    [[nodiscard]] static AV_Box around(const AV_Points& points, const AV_Indices& indices)
    {
        AV_Box box;
        for (int i = 0; i < indices.size(); ++i) {
            if (const std::optional<AV_Vector2> point = points.get(indices[i]))
                box.include(*point);
        }
        return box;
    }

    [[nodiscard]] static AV_Box around(const AV_Points& points)
    {
        return around(points, AV_Indices(nullptr, points.size()));
    }

    [[nodiscard]] static AV_Box around(AV_Vector2 a, AV_Vector2 b)
    {
        return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
    }

    void include(AV_Vector2 point)
    {
        min = {std::min(min.x, point.x), std::min(min.y, point.y)};
        max = {std::max(max.x, point.x), std::max(max.y, point.y)};
    }

    [[nodiscard]] bool isEmpty() const { return min.x > max.x || min.y > max.y; }

    [[nodiscard]] AV_Box widened(float margin) const
    {
        return {{min.x - margin, min.y - margin}, {max.x + margin, max.y + margin}};
    }

    [[nodiscard]] bool contains(AV_Vector2 point) const
    {
        return point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y;
    }

    /// Whether both points lie beyond the same side.
    [[nodiscard]] bool isBeside(AV_Vector2 a, AV_Vector2 b) const
    {
        return (a.x > max.x && b.x > max.x) || (a.y > max.y && b.y > max.y) || (a.x < min.x && b.x < min.x)
               || (a.y < min.y && b.y < min.y);
    }

    /// For a geometry that gives none: the texture starts at this box's lower left corner, and has the
    /// centred size.
    [[nodiscard]] AV_Vector2 generateTexCoord(AV_Vector2 point) const
    {
        const AV_Vector2 size = getCentredSize();
        return {(point.x - min.x) / size.x, 1 - (point.y - min.y) / size.y};
    }

    /// The size of the smallest box around this one that is centred on the origin, which is what the graphic
    /// renderer projects.
    [[nodiscard]] AV_Vector2 getCentredSize() const
    {
        if (isEmpty())
            return {};
        return {2 * std::max(std::abs(min.x), std::abs(max.x)),
                2 * std::max(std::abs(min.y), std::abs(max.y))};
    }
};
