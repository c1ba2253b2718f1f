// The C face of the devices that a host makes and hands to the player.

#include "lumisto/platform.h"

#include "platform/display/PL_QuickDraw.h"
#include "platform/display/PL_TextWindow.h"
#include "platform/display/PL_Window.h"

#include <memory>
#include <new>
#include <utility>

namespace {

constexpr int kBytesPerPixel = 4;

/// Whether the pixels of such a window can be counted without overflow.
bool fits(int width, int height)
{
    // Four bytes for each of 2^28 pixels make 2^30, so pitches and byte counts of an accepted size
    // stay within an int. The product is taken in 64 bits because two large ints could overflow
    // before the comparison.
    constexpr int64_t kMaxPixels = int64_t{1} << 28;
    return width > 0 && height > 0 && int64_t{width} * height <= kMaxPixels;
}

/// The host owns what this hands out, until PL_closeWindow.
template <typename... Arguments>
PL_Window* makeWindow(Arguments&&... arguments)
{
    try {
        return std::make_unique<PL_Window>(std::forward<Arguments>(arguments)...).release();
    } catch (const std::bad_alloc&) {
        // An allocation failure becomes a null result here instead of an exception that crosses
        // the C interface.
        return nullptr;
    }
}

constexpr bool isKey(PL_Key key, PL_Message::Key same)
{
    return static_cast<int>(key) == static_cast<int>(same);
}

// PL_sendKey passes the host's number on unconverted, so these keys must have equal values in both
// enumerations.
static_assert(isKey(kKeyPageUp, PL_Message::kPageUp) && isKey(kKeyPageDown, PL_Message::kPageDown)
              && isKey(kKeyLeft, PL_Message::kLeft) && isKey(kKeyUp, PL_Message::kUp)
              && isKey(kKeyRight, PL_Message::kRight) && isKey(kKeyDown, PL_Message::kDown)
              && isKey(kKeyKeypad1, PL_Message::kKeypad1));

} // namespace

PL_Window* PL_openWindow(int width, int height)
{
    return fits(width, height) ? makeWindow(width, height) : nullptr;
}

PL_Window* PL_openWindowOver(uint32_t* pixels, int width, int height, int pitch)
{
    // The pitch is in bytes: a window 100 pixels wide needs at least 400. fits comes first, which
    // keeps the product from overflowing.
    if (!pixels || !fits(width, height) || pitch < width * kBytesPerPixel)
        return nullptr;
    return makeWindow(PL_Pixels{reinterpret_cast<uint8_t*>(pixels), width, height, pitch});
}

void PL_closeWindow(PL_Window* window)
{
    // Takes back the ownership that makeWindow released and deletes the window on return; null
    // does nothing.
    std::unique_ptr<PL_Window> closed(window);
}

const uint32_t* PL_getWindowPixels(const PL_Window* window, int* pitch)
{
    if (!window)
        return nullptr;
    if (pitch)
        *pitch = window->getPixels().pitch;
    return reinterpret_cast<const uint32_t*>(window->getPixels().data);
}

void PL_setWindowPresenter(PL_Window* window, PL_PresentFunction present, void* context)
{
    if (!window)
        return;
    // A null present thus removes the presenter. Otherwise the lambda keeps the bare context
    // pointer, which the host must keep valid for as long as the presenter is set.
    window->onPresent = nullptr;
    if (present) {
        window->onPresent = [present, context](const PL_Rect& area) {
            present(context, area.left, area.top, area.right, area.bottom);
        };
    }
}

void PL_setCurrentPort(PL_Window* window)
{
    PL_setPort(window);
}

PL_TextWindow* PL_getFrontTextWindow()
{
    return PL_TextWindow::getFront();
}

const char* PL_getTextWindowTitle(const PL_TextWindow* window)
{
    return window ? window->getTitle().c_str() : nullptr;
}

size_t PL_getTextCount(const PL_TextWindow* window)
{
    return window ? window->getTexts().size() : 0;
}

const char* PL_getText(const PL_TextWindow* window, size_t index, int* x, int* y)
{
    // Past the end the result is null and x and y keep their values, so a host can also count up
    // until it gets null.
    if (!window || index >= window->getTexts().size())
        return nullptr;
    const PL_TextWindow::Text& text = window->getTexts()[index];
    if (x)
        *x = text.pen.x;
    if (y)
        *y = text.pen.y;
    return text.characters.c_str();
}

void PL_sendKey(PL_TextWindow* window, int16_t key)
{
    if (window)
        window->send({PL_Message::Kind::kKeyDown, key});
}
