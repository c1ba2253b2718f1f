/*
 * Keeps GDI bitmaps in memory and draws them on windows. A PL_DIBSection owns zeroed 32-bit words;
 * a device context that has a window copies the bitmap of another context onto it. Failures leave
 * their code in g_lastError, which a later success does not reset.
 */
#include "platform/display/PL_GDI.h"

#include "platform/PL_Failures.h"

#include <climits>
#include <new>

namespace {

constexpr int kInvalidHandle = 6;
constexpr int kNotEnoughMemory = 8;

int g_lastError = 0;

bool fails(std::string_view operation)
{
    const uint32_t code = PL_takeFailure(operation);
    if (code != 0)
        g_lastError = static_cast<int>(code);
    return code != 0;
}

} // namespace

int PL_getLastError()
{
    return g_lastError;
}

PL_Cursor PL_createCursor(PL_Point hotSpot, const PL_Cursor::Plane& andPlane,
                          const PL_Cursor::Plane& xorPlane)
{
    PL_Cursor cursor{.hotSpot = hotSpot};
    for (size_t y = 0; y < andPlane.size(); ++y) {
        // An AND bit of 0 marks an opaque pixel, and its data bit is set where XOR is 0, which is
        // black. AND 1 gives 0 in both planes, whatever XOR says.
        cursor.mask[y] = ~andPlane[y];
        cursor.data[y] = ~andPlane[y] & ~xorPlane[y];
    }
    return cursor;
}

std::optional<PL_DIBSection> PL_DIBSection::create(int width, int height)
{
    if (fails("CreateDIBSection"))
        return std::nullopt;

    PL_DIBSection bitmap;
    // Taking the height as at least 1 also bounds the width of an empty bitmap, so 4 * width below
    // cannot overflow. A size of 0 still allocates and succeeds.
    if (width >= 0 && height >= 0 && int64_t{width} * std::max(height, 1) <= INT_MAX / 4)
        bitmap.m_words.reset(new (std::nothrow) uint32_t[static_cast<size_t>(width * height)]());
    if (!bitmap.m_words) {
        g_lastError = kNotEnoughMemory;
        return std::nullopt;
    }
    bitmap.m_pixels = {reinterpret_cast<uint8_t*>(bitmap.m_words.get()), width, height, 4 * width};
    return bitmap;
}

std::span<uint32_t> PL_DIBSection::getWords() const
{
    return {m_words.get(), static_cast<size_t>(m_pixels.width * m_pixels.height)};
}

std::optional<PL_DeviceContext> PL_DeviceContext::createCompatible() const
{
    if (fails("CreateCompatibleDC"))
        return std::nullopt;
    // Having no window, this context can be the source of a copy but not its target.
    return PL_DeviceContext(nullptr);
}

bool PL_DeviceContext::release()
{
    // The window is let go even when the release is made to fail.
    m_window = nullptr;
    return !fails("ReleaseDC");
}

bool PL_DeviceContext::bitBlt(const PL_Rect& to, const PL_DeviceContext& source) const
{
    return !fails("BitBlt") && copy(to, source, {0, 0, to.width(), to.height()});
}

bool PL_DeviceContext::stretchBlt(const PL_Rect& to, const PL_DeviceContext& source,
                                  const PL_Rect& from) const
{
    return !fails("StretchBlt") && copy(to, source, from);
}

bool PL_DeviceContext::copy(const PL_Rect& to, const PL_DeviceContext& source, const PL_Rect& from) const
{
    if (!m_window || !source.m_bitmap.data) {
        g_lastError = kInvalidHandle;
        return false;
    }
    m_window->draw(source.m_bitmap, from, to);
    return true;
}
