#include "player/renderer/rasterizer/RZ_ImageScaler.h"

#include "player/renderer/rasterizer/RZ_Blend.h"
#include "player/renderer/rasterizer/RZ_Line.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace {

/// Walks one axis of the texture in 16.16, and stays within the texels from 0 to `lastTexel`.
class AxisWalk {
public:
    /// Where the pixels are sampled: at their left (or top) edges, the texel in which that edge lies being
    /// the nearest; or at their centres, between the centres of the texels around, for filtering.
    enum class Sampling { kEdges, kCentres };

    AxisWalk(int offset, float ratio, int lastTexel, Sampling sampling = Sampling::kEdges)
        : m_position{UT_saturate<RZ_Fixed>(startOf(offset, ratio, sampling) * kFixedOne),
                     UT_saturate<RZ_Fixed>(ratio * kFixedOne)},
          m_limit(RZ_toFixed(std::max(lastTexel, 0)))
    {}

    RZ_Ramp next()
    {
        const RZ_Ramp current{std::clamp<RZ_Fixed>(m_position.value, 0, m_limit), m_position.step};
        m_position.advance();
        return current;
    }

private:
    static double startOf(int offset, float ratio, Sampling sampling)
    {
        if (sampling == Sampling::kEdges)
            return static_cast<double>(offset) * ratio;
        return (offset + 0.5) * ratio - 0.5;
    }

    RZ_Ramp m_position;
    RZ_Fixed m_limit;
};

std::span<int> columnTable(RZ_Canvas& canvas, const RZ_ImageArea& area)
{
    return std::span(canvas.scratch.columns).first(static_cast<size_t>(area.width));
}

template <typename Texel>
void gather(std::span<const int> columns, const Texel* row, uint32_t* texels)
{
    for (size_t i = 0; i < columns.size(); ++i)
        texels[i] = row[columns[i]];
}

/// Composes the rows that `nextRow` names through the column table. A row that repeats is gathered once.
template <typename Texel, typename NextRow>
void composeRows(RZ_Canvas& canvas, const RZ_ImageArea& area, RZ_Composer* compose, uint32_t weight,
                 NextRow nextRow)
{
    uint32_t* texels = canvas.scratch.texels.data();
    int gathered = -1;
    for (int y = area.y; y < area.y + area.height; ++y) {
        const int row = nextRow();
        if (std::exchange(gathered, row) != row)
            gather(columnTable(canvas, area), canvas.texture.row<Texel>(row), texels);
        compose(canvas.run(area.x, y, area.width), texels, canvas.color.packed(), weight);
    }
}

template <typename Texel>
void scaleNearest(RZ_Canvas& canvas, const RZ_ImageArea& area, RZ_Composer* compose, uint32_t weight)
{
    const auto texelAt = [](int pixel, float ratio) {
        return RZ_truncate(static_cast<float>(pixel) * ratio);
    };

    const int firstColumn = texelAt(area.offsetX, area.ratioX);
    int i = 0;
    for (int& column : columnTable(canvas, area))
        column = std::min(firstColumn + texelAt(i++, area.ratioX), canvas.texture.width - 1);

    auto position = static_cast<float>(texelAt(area.offsetY, area.ratioY));
    composeRows<Texel>(canvas, area, compose, weight, [&] {
        const int row = std::min(RZ_truncate(position), canvas.texture.height - 1);
        position += area.ratioY;
        return row;
    });
}

/// Keeps the two texture rows that were last filtered horizontally: when a picture is enlarged, most rows
/// of the frame need no others.
class FilteredRows {
public:
    FilteredRows(RZ_Canvas& canvas, const RZ_ImageArea& area)
        : m_texture(canvas.texture), m_scratch(canvas.scratch), m_columns(columnTable(canvas, area))
    {
        AxisWalk walk(area.offsetX, area.ratioX, m_texture.width - 1, AxisWalk::Sampling::kCentres);
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const RZ_Ramp position = walk.next();
            m_columns[i] = position.whole();
            m_scratch.fractions[i] = position.fraction();
            if (m_columns[i] < m_texture.width - 1)
                m_inside = i + 1;
        }
    }

    /// Neighbouring rows have different slots, so a result outlives the request for the next row.
    RZ_FilteredRow get(int row)
    {
        const int slot = row % 2;
        const RZ_FilteredRow result{m_scratch.filtered[2 * slot].data(),
                                    m_scratch.filtered[2 * slot + 1].data()};
        if (std::exchange(m_rows[slot], row) != row)
            filter(m_texture.row<uint32_t>(row), result);
        return result;
    }

private:
    void filter(const uint32_t* texels, RZ_FilteredRow result)
    {
        uint64_t* pairs = m_scratch.pairs.data();
        static_assert(std::endian::native == std::endian::little, "the left texel is the pair's low half");
        // One load fetches a texel with its right neighbour. The columns at the last texel, which come at
        // the end, have it for their neighbour too.
        for (size_t i = 0; i < m_inside; ++i)
            std::memcpy(&pairs[i], texels + m_columns[i], sizeof(uint64_t));
        const uint32_t last = texels[m_texture.width - 1];
        std::fill(pairs + m_inside, pairs + m_columns.size(), uint64_t{last} << 32 | last);
        RZ_filterHorizontally({m_scratch.fractions.data(), m_columns.size()}, pairs, result);
    }

    const RZ_Texture& m_texture;
    RZ_Canvas::Scratch& m_scratch;
    std::span<int> m_columns;
    size_t m_inside = 0; ///< Columns before the first at the last texel.
    int m_rows[2] = {-1, -1};
};

uint32_t average(uint32_t a, uint32_t b)
{
    return RZ_mix(a, kFullWeight / 2, b, kFullWeight / 2);
}

uint32_t average(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    const auto masked = [=](uint32_t mask) {
        return ((a & mask) + (b & mask) + (c & mask) + (d & mask)) / 4 & mask;
    };
    return masked(kRedBlueMask) | masked(kGreenMask);
}

void doubleRow(const uint32_t* texels, size_t width, uint32_t* even, uint32_t* odd)
{
    for (size_t i = 0; i < width; ++i)
        even[2 * i] = even[2 * i + 1] = texels[i];
    std::copy_n(even, 2 * width, odd);
}

void doubleRowSmoothly(const uint32_t* texels, const uint32_t* below, size_t width, uint32_t* __restrict even,
                       uint32_t* __restrict odd)
{
    const auto paintBlock = [&](size_t i, size_t right) {
        even[2 * i] = texels[i];
        even[2 * i + 1] = kAlphaMask | average(texels[i], texels[right]);
        odd[2 * i] = average(texels[i], below[i]);
        odd[2 * i + 1] = average(texels[i], texels[right], below[i], below[right]);
    };
    for (size_t i = 0; i + 1 < width; ++i)
        paintBlock(i, i + 1);
    paintBlock(width - 1, width - 1);
}

} // namespace

void RZ_scaleStepped(RZ_Canvas& canvas, const RZ_ImageArea& area, RZ_Composer* compose, uint32_t weight)
{
    AxisWalk columns(area.offsetX, area.ratioX, canvas.texture.width - 1);
    for (int& column : columnTable(canvas, area))
        column = columns.next().whole();

    AxisWalk rows(area.offsetY, area.ratioY, canvas.texture.height - 1);
    composeRows<uint32_t>(canvas, area, compose, weight, [&] { return rows.next().whole(); });
}

void RZ_scaleNearest(RZ_Canvas& canvas, const RZ_ImageArea& area, RZ_Composer* compose, uint32_t weight)
{
    scaleNearest<uint32_t>(canvas, area, compose, weight);
}

void RZ_scaleNearestGrey(RZ_Canvas& canvas, const RZ_ImageArea& area, RZ_Composer* compose, uint32_t weight)
{
    scaleNearest<uint8_t>(canvas, area, compose, weight);
}

void RZ_scaleBilinear(RZ_Canvas& canvas, const RZ_ImageArea& area, RZ_Composer* compose, uint32_t weight)
{
    FilteredRows filtered(canvas, area);
    AxisWalk rows(area.offsetY, area.ratioY, canvas.texture.height - 1, AxisWalk::Sampling::kCentres);
    for (int y = area.y; y < area.y + area.height; ++y) {
        const RZ_Ramp position = rows.next();
        const RZ_FilteredRow upper = filtered.get(position.whole());
        const RZ_FilteredRow lower = position.fraction() == 0 ? upper : filtered.get(position.whole() + 1);

        const std::span<uint32_t> pixels = canvas.run(area.x, y, area.width);
        if (compose == RZ_copyTexels) {
            RZ_filterVertically(pixels, upper, lower, position.fraction());
        } else {
            const std::span<uint32_t> texels(canvas.scratch.texels.data(), pixels.size());
            RZ_filterVertically(texels, upper, lower, position.fraction());
            compose(pixels, texels.data(), canvas.color.packed(), weight);
        }
    }
}

void RZ_placeUnscaled(RZ_Canvas& canvas, const RZ_ImageArea& area, RZ_Composer* compose, uint32_t weight)
{
    const int width = std::min(area.width, canvas.texture.width - area.offsetX);
    const int height = std::min(area.height, canvas.texture.height - area.offsetY);
    if (width < 1)
        return;
    for (int i = 0; i < height; ++i) {
        const uint32_t* texels = canvas.texture.row<uint32_t>(area.offsetY + i) + area.offsetX;
        compose(canvas.run(area.x, area.y + i, width), texels, canvas.color.packed(), weight);
    }
}

void RZ_paintDoubled(RZ_Canvas& canvas, bool filtering)
{
    const RZ_Texture& texture = canvas.texture;
    const auto width = static_cast<size_t>(texture.width);
    for (int row = 0; row < texture.height; ++row) {
        const uint32_t* texels = texture.row<uint32_t>(row);
        const uint32_t* below = texture.row<uint32_t>(std::min(row + 1, texture.height - 1));
        uint32_t* even = &canvas.pixel(0, 2 * row);
        uint32_t* odd = &canvas.pixel(0, 2 * row + 1);
        if (filtering)
            doubleRowSmoothly(texels, below, width, even, odd);
        else
            doubleRow(texels, width, even, odd);
    }
}
