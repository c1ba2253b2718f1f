#include "platform/display/PL_Pixels.h"

#include "general/util/UT_MoveBytes.h"

#include <cstring>

namespace {

constexpr int kWordSize = sizeof(uint32_t);

template <int Bytes>
uint32_t loadPixel(const uint8_t* pixel)
{
    uint32_t value = 0;
    std::memcpy(&value, pixel, Bytes);
    if constexpr (Bytes == 2) {
        // Repeating the top bits makes white white.
        const uint32_t color = (value & 0xF800) << 8 | (value & 0x07E0) << 5 | (value & 0x001F) << 3;
        return color | (color & 0xE000E0) >> 5 | (color & 0x00C000) >> 6;
    }
    return value;
}

/// Walks through position x source / target for the positions from `first` on, without dividing.
class Stepper {
public:
    Stepper(int first, int source, int target)
        : m_value(int64_t{first} * source / target),
          m_remainder(int64_t{first} * source % target),
          m_step(source / target),
          m_fraction(source % target),
          m_target(target)
    {}

    int64_t next()
    {
        const int64_t value = m_value;
        m_value += m_step;
        m_remainder += m_fraction;
        if (m_remainder >= m_target) {
            m_remainder -= m_target;
            ++m_value;
        }
        return value;
    }

private:
    int64_t m_value, m_remainder, m_step, m_fraction, m_target;
};

template <int Bytes>
void stretchRow(const uint8_t* source, Stepper columns, uint8_t* target, int count)
{
    for (int x = 0; x < count; ++x) {
        const uint32_t pixel = loadPixel<Bytes>(source + columns.next() * Bytes);
        std::memcpy(target + ptrdiff_t{x} * kWordSize, &pixel, kWordSize);
    }
}

void copyRow(const uint8_t* source, Stepper columns, uint8_t* target, int count)
{
    UT_moveBytes(target, source + columns.next() * kWordSize, static_cast<size_t>(count) * kWordSize);
}

} // namespace

PL_Rect PL_stretchCopy(const PL_Pixels& source, const PL_Rect& from, const PL_Pixels& target,
                       const PL_Rect& to)
{
    const PL_Rect visible = to.intersection(target.bounds());
    if (visible.isEmpty() || from.isEmpty() || from.intersection(source.bounds()) != from)
        return {};

    const int bytes = source.bitsPerPixel / 8;
    const auto makeRow = bytes == 2                   ? stretchRow<2>
                         : bytes == 3                 ? stretchRow<3>
                         : from.width() == to.width() ? copyRow
                                                      : stretchRow<4>;
    const Stepper columns(visible.left - to.left, from.width(), to.width());
    Stepper rows(visible.top - to.top, from.height(), to.height());
    for (int y = visible.top; y < visible.bottom; ++y) {
        makeRow(source.row(from.top + static_cast<int>(rows.next())) + from.left * bytes, columns,
                target.row(y) + visible.left * kWordSize, visible.width());
    }
    return visible;
}
