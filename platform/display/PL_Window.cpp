#include "platform/display/PL_Window.h"

#include "platform/display/PL_QuickDraw.h"

#include <utility>

PL_Window::PL_Window(int width, int height)
    : m_ownPixels(static_cast<size_t>(width) * static_cast<size_t>(height)),
      m_pixels{reinterpret_cast<uint8_t*>(m_ownPixels.data()), width, height, 4 * width}
{}

PL_Window::~PL_Window()
{
    // A host may free its pixels before it closes the window.
    if (m_lodger)
        std::exchange(m_lodger, nullptr)->moveOut(false);
    if (PL_getPort() == this)
        PL_setPort(nullptr);
}

PL_Rect PL_Window::getScreenRect() const
{
    return {m_position.x, m_position.y, m_position.x + m_pixels.width, m_position.y + m_pixels.height};
}

PL_Rect PL_Window::screenToClient(const PL_Rect& area) const
{
    return {area.left - m_position.x, area.top - m_position.y, area.right - m_position.x,
            area.bottom - m_position.y};
}

std::span<uint8_t> PL_Window::lodge(Lodger& lodger, int top, int height)
{
    if (m_lodger != &lodger)
        evict();
    m_lodger = &lodger;
    return {m_pixels.row(top), static_cast<size_t>(height) * static_cast<size_t>(m_pixels.pitch)};
}

void PL_Window::leave(const Lodger& lodger)
{
    if (m_lodger == &lodger)
        m_lodger = nullptr;
}

void PL_Window::evict()
{
    if (m_lodger)
        std::exchange(m_lodger, nullptr)->moveOut(true);
}

void PL_Window::draw(const PL_Pixels& source, const PL_Rect& from, const PL_Rect& to)
{
    evict();
    present(PL_stretchCopy(source, from, m_pixels, to));
}

void PL_Window::fill(const PL_Rect& area, uint32_t color)
{
    const PL_Pixels dot{reinterpret_cast<uint8_t*>(&color), 1, 1, sizeof color};
    draw(dot, dot.bounds(), area);
}

void PL_Window::setCursor(const PL_Cursor& cursor) const
{
    if (onCursor)
        onCursor(cursor);
}

void PL_Window::present(const PL_Rect& area) const
{
    if (onPresent && !area.isEmpty())
        onPresent(area);
}
