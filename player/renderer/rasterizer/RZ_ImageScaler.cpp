#include "player/renderer/rasterizer/RZ_ImageScaler.h"

#include "player/renderer/rasterizer/RZ_Blend.h"
#include "player/renderer/rasterizer/RZ_Line.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

namespace {

/// Walks one axis of the texture in 16.16 from the centre of one pixel to the next, between the centres of
/// the texels around, and stays within the texels from 0 to `lastTexel`. Each position is found anew, so
/// that the clip, which sets the first pixel, moves none of them.
class AxisWalk {
public:
    AxisWalk(int offset, float ratio, int lastTexel)
        : m_pixel(offset), m_ratio(ratio), m_limit(RZ_toFixed(std::max(lastTexel, 0)))
    {}

    RZ_Ramp next()
    {
        const double centre = (m_pixel++ + 0.5) * m_ratio - 0.5;
        return {std::clamp<RZ_Fixed>(UT_saturate<RZ_Fixed>(centre * kFixedOne), 0, m_limit)};
    }

private:
    int64_t m_pixel;
    double m_ratio;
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
    int gathered = -1;
    if constexpr (std::is_same_v<Texel, uint32_t>) {
        if (compose == RZ_copyTexels) {
            // Straight into the frame, where a row that repeats is copied from the one above.
            for (int y = area.y; y < area.y + area.height; ++y) {
                const int row = nextRow();
                const std::span<uint32_t> pixels = canvas.run(area.x, y, area.width);
                if (std::exchange(gathered, row) != row)
                    gather(columnTable(canvas, area), canvas.texture.row<Texel>(row), pixels.data());
                else
                    RZ_copyTexels(pixels, &canvas.pixel(area.x, y - 1), 0, 0);
            }
            return;
        }
    }
    uint32_t* texels = canvas.scratch.texels.data();
    for (int y = area.y; y < area.y + area.height; ++y) {
        const int row = nextRow();
        if (std::exchange(gathered, row) != row)
            gather(columnTable(canvas, area), canvas.texture.row<Texel>(row), texels);
        compose(canvas.run(area.x, y, area.width), texels, canvas.color.packed(), weight);
    }
}

/// The texel in which a pixel's left (or top) edge lies, counting pixels from the picture's own edge: the
/// same for every nearest painter, however much of the picture the clip cuts off.
int nearestTexel(int pixel, float ratio, int texels)
{
    return std::min(RZ_truncate(static_cast<double>(pixel) * ratio), texels - 1);
}

template <typename Texel>
void scaleNearest(RZ_Canvas& canvas, const RZ_ImageArea& area, RZ_Composer* compose, uint32_t weight)
{
    int pixel = area.offsetX;
    for (int& column : columnTable(canvas, area))
        column = nearestTexel(pixel++, area.ratioX, canvas.texture.width);

    pixel = area.offsetY;
    composeRows<Texel>(canvas, area, compose, weight,
                       [&] { return nearestTexel(pixel++, area.ratioY, canvas.texture.height); });
}

/// Keeps the two texture rows that were last filtered horizontally: when a picture is enlarged, most rows
/// of the frame need no others.
class FilteredRows {
public:
    FilteredRows(RZ_Canvas& canvas, const RZ_ImageArea& area)
        : m_texture(canvas.texture), m_scratch(canvas.scratch), m_columns(columnTable(canvas, area))
    {
        AxisWalk walk(area.offsetX, area.ratioX, m_texture.width - 1);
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

/// Where each pixel along one axis takes its texels from: all that it covers where the picture is reduced,
/// and where it is enlarged the two around its centre that the bilinear scaler takes.
class FootprintWalk {
public:
    FootprintWalk(int offset, float ratio, int texels)
        : m_pixel(offset), m_ratio(ratio), m_texels(texels), m_centres(offset, ratio, texels - 1)
    {}

    RZ_Footprint next()
    {
        const int pixel = m_pixel++;
        return m_ratio > 1 ? covered(pixel) : between(m_centres.next());
    }

private:
    [[nodiscard]] RZ_Footprint covered(int pixel) const
    {
        const double texels = m_texels;
        const double start = std::clamp(pixel * m_ratio, 0.0, texels);
        const double end = std::clamp((pixel + 1) * m_ratio, start, texels);
        const int first = std::min(RZ_truncate(start), m_texels - 1);
        const int last = std::clamp(RZ_truncate(std::ceil(end)) - 1, first, m_texels - 1);
        if (last == first)
            return {.first = first, .count = 1, .firstWeight = kFootprintWeight};
        // Rounded down, so that the last weight, which takes the rest, is never below its share.
        const double scale = kFootprintWeight / (end - start);
        RZ_Footprint footprint{.first = first, .count = last - first + 1};
        footprint.innerWeight = static_cast<uint32_t>(scale);
        footprint.firstWeight = static_cast<uint32_t>((first + 1 - start) * scale);
        footprint.lastWeight = kFootprintWeight - footprint.firstWeight
                               - footprint.innerWeight * static_cast<uint32_t>(footprint.count - 2);
        return footprint;
    }

    [[nodiscard]] RZ_Footprint between(const RZ_Ramp& position) const
    {
        constexpr int kFractionToWeight = 8;
        const uint32_t fraction = position.fraction();
        if (fraction == 0 || position.whole() >= m_texels - 1)
            return {.first = position.whole(), .count = 1, .firstWeight = kFootprintWeight};
        return {.first = position.whole(),
                .count = 2,
                .firstWeight = (kFullWeight - fraction) << kFractionToWeight,
                .lastWeight = fraction << kFractionToWeight};
    }

    int m_pixel;
    double m_ratio;
    int m_texels;
    AxisWalk m_centres;
};

/// Keeps the texture rows that were summed last, as many as a footprint of taps takes: a row on the border
/// between two pixels' footprints is taken by both.
class SummedRows {
public:
    SummedRows(RZ_Canvas& canvas, std::span<const RZ_Footprint> columns)
        : m_texture(canvas.texture), m_scratch(canvas.scratch), m_columns(columns)
    {
        const auto longest = std::ranges::max(columns, {}, &RZ_Footprint::count).count;
        if (longest <= kMostTaps)
            layOutTaps(longest);
    }

    const uint32_t* get(int row)
    {
        const int slot = row % kMostTaps;
        uint32_t* sums = m_scratch.sums[slot].data();
        if (std::exchange(m_rows[slot], row) == row)
            return sums;
        if (m_taps.count > 0)
            RZ_sumTaps(m_columns.size(), m_taps, m_texture.row<uint32_t>(row), sums);
        else
            RZ_sumFootprints(m_columns, m_texture.row<uint32_t>(row), sums);
        return sums;
    }

private:
    void layOutTaps(int count)
    {
        m_taps.count = count;
        for (int k = 0; k < count; ++k) {
            int* index = m_scratch.tapIndex[k].data();
            uint32_t* weight = m_scratch.tapWeight[k].data();
            for (size_t i = 0; i < m_columns.size(); ++i) {
                const RZ_Footprint& column = m_columns[i];
                index[i] = std::min(column.first + k, m_texture.width - 1);
                weight[i] = tapWeight(column, k);
            }
            m_taps.index[k] = index;
            m_taps.weight[k] = weight;
        }
    }

    /// The footprint's weight in 256ths: the difference of the weights up to the tap and up to the one
    /// before, each rounded, so that none is more than half a 256th off and all add up to 256.
    static uint32_t tapWeight(const RZ_Footprint& column, int k)
    {
        const int last = column.count - 1;
        const auto upTo = [&](int tap) -> uint32_t {
            if (tap < 0)
                return 0;
            if (tap >= last)
                return kTapWeight;
            const uint32_t weight = column.firstWeight + column.innerWeight * static_cast<uint32_t>(tap);
            return (weight * kTapWeight + kFootprintWeight / 2) / kFootprintWeight;
        };
        return k > last ? 0 : upTo(k) - upTo(k - 1);
    }

    const RZ_Texture& m_texture;
    RZ_Canvas::Scratch& m_scratch;
    std::span<const RZ_Footprint> m_columns;
    RZ_Taps m_taps;
    int m_rows[kMostTaps] = {-1, -1, -1, -1};
};

/// Each pixel the weighted average of its footprint, in two stages: along the rows, then down the columns.
void scaleByFootprints(RZ_Canvas& canvas, const RZ_ImageArea& area, RZ_Composer* compose, uint32_t weight)
{
    const auto width = static_cast<size_t>(area.width);
    const std::span<RZ_Footprint> columns = std::span(canvas.scratch.footprints).first(width);
    FootprintWalk across(area.offsetX, area.ratioX, canvas.texture.width);
    for (RZ_Footprint& column : columns)
        column = across.next();

    SummedRows rows(canvas, columns);
    FootprintWalk down(area.offsetY, area.ratioY, canvas.texture.height);
    const std::span<uint32_t> totals =
        std::span(canvas.scratch.totals).first(RZ_Canvas::kChannelsAPixel * width);
    const std::span<uint32_t> texels = std::span(canvas.scratch.texels).first(width);
    for (int y = area.y; y < area.y + area.height; ++y) {
        const RZ_Footprint footprint = down.next();
        const int last = footprint.count - 1;
        const auto weightOf = [&](int k) {
            return k == 0 ? footprint.firstWeight : k < last ? footprint.innerWeight : footprint.lastWeight;
        };
        if (footprint.count <= kMostTaps) {
            RZ_WeightedRows weighted{.count = footprint.count};
            for (int k = 0; k < footprint.count; ++k) {
                weighted.sums[k] = rows.get(footprint.first + k);
                weighted.weight[k] = weightOf(k);
            }
            RZ_blendSums(texels, weighted);
        } else {
            RZ_startTotals(totals, rows.get(footprint.first), weightOf(0));
            for (int k = 1; k < footprint.count; ++k)
                RZ_addToTotals(totals, rows.get(footprint.first + k), weightOf(k));
            RZ_packTotals(texels, totals.data());
        }
        compose(canvas.run(area.x, y, area.width), texels.data(), canvas.color.packed(), weight);
    }
}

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
    if (area.ratioX > 1 || area.ratioY > 1) {
        scaleByFootprints(canvas, area, compose, weight);
        return;
    }
    FilteredRows filtered(canvas, area);
    AxisWalk rows(area.offsetY, area.ratioY, canvas.texture.height - 1);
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
