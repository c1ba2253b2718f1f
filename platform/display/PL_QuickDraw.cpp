#include "platform/display/PL_QuickDraw.h"

#include "platform/PL_Failures.h"

#include <utility>

namespace {

PL_Window* g_port = nullptr;

int transform(int position, int32_t scale, int32_t translation)
{
    return static_cast<int>((int64_t{position} * scale + translation) / PL_FixedMatrix::kOne);
}

} // namespace

PL_Window* PL_getPort()
{
    return g_port;
}

void PL_setPort(PL_Window* port)
{
    g_port = port;
}

void PL_setPortCursor(std::span<const uint16_t, 16> data, std::span<const uint16_t, 16> mask,
                      PL_Point hotSpot)
{
    PL_Cursor cursor{.hotSpot = hotSpot};
    for (size_t y = 0; y < data.size(); ++y) {
        cursor.data[y] = uint32_t{data[y]} << 16;
        cursor.mask[y] = uint32_t{mask[y]} << 16;
    }
    if (g_port)
        g_port->setCursor(cursor);
}

std::optional<PL_GraphicsWorld> PL_GraphicsWorld::create(const PL_Rect& bounds, std::span<uint32_t> pixels,
                                                         int rowBytes)
{
    if (PL_takeFailure("NewGWorld") != 0 || !std::in_range<int16_t>(bounds.right)
        || !std::in_range<int16_t>(bounds.bottom))
        return std::nullopt;
    return PL_GraphicsWorld{
        {reinterpret_cast<uint8_t*>(pixels.data()), bounds.width() + 1, bounds.height() + 1, rowBytes}};
}

void PL_DecompressionSequence::decompressFrame() const
{
    if (!m_port)
        return;
    const auto x = [&](int at) { return transform(at, m_matrix.scaleX(), m_matrix.translationX()); };
    const auto y = [&](int at) { return transform(at, m_matrix.scaleY(), m_matrix.translationY()); };
    m_port->draw(m_description, m_description.bounds(),
                 {x(0), y(0), x(m_description.width), y(m_description.height)});
}
