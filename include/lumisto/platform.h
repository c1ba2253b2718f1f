/** @file
 * The devices of liblmsplatform that a host makes and hands to the player: the window that init takes in
 * the modes other than kModeSDL, and the text window of the statistics overlay. Link with -llmsplatform.
 *
 * Mode kModeDirectDraw draws into a window of 32-bit pixels that the host keeps:
 *
 *     PL_Window* window = PL_openWindow(width, height);
 *     player.setWindowSize(&player, width, height);
 *     player.init(&player, 0, 0, window);            // kModeQuickDraw takes PL_setCurrentPort(window)
 *     player.play(&player, 0.0);
 *     player.idle(&player, CL_OWN_CLOCK, &time);
 *     const uint32_t* pixels = PL_getWindowPixels(window, &pitch);   // 0x00RRGGBB, top row first
 *     ...
 *     player.destroy(&player);
 *     PL_closeWindow(window);
 *
 * Every call is for the thread that steps the player.
 */
#pragma once

#include "lumisto/status.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
class PL_Window;
class PL_TextWindow;
extern "C" {
#else
typedef struct PL_Window PL_Window;
typedef struct PL_TextWindow PL_TextWindow;
#endif

/** A window of black pixels of its own; null when it cannot be had. It must outlive the player's renderer. */
LUMISTO_EXPORT PL_Window* PL_openWindow(int width, int height);

/** A window over 32-bit pixels that the host lends, `pitch` bytes from row to row; they must outlive it. */
LUMISTO_EXPORT PL_Window* PL_openWindowOver(uint32_t* pixels, int width, int height, int pitch);

/** Takes the window away from the current port too. Null does nothing. */
LUMISTO_EXPORT void PL_closeWindow(PL_Window* window);

/** The pixels, 0x00RRGGBB and top row first; `pitch`, which may be null, receives the bytes per row. */
LUMISTO_EXPORT const uint32_t* PL_getWindowPixels(const PL_Window* window, int* pitch);

/** Called after the player has changed the pixels of an area, so that the host can show it; right and
 * bottom lie just outside. Null stops the calls. */
typedef void (*PL_PresentFunction)(void* context, int left, int top, int right, int bottom);
LUMISTO_EXPORT void PL_setWindowPresenter(PL_Window* window, PL_PresentFunction present, void* context);

/** The window that kModeQuickDraw draws into; null for none. */
LUMISTO_EXPORT void PL_setCurrentPort(PL_Window* window);

/** The newest text window that is open, such as the statistics overlay's, or null. */
LUMISTO_EXPORT PL_TextWindow* PL_getFrontTextWindow(void);

/** The title, as a text that lives as long as the window. */
LUMISTO_EXPORT const char* PL_getTextWindowTitle(const PL_TextWindow* window);

/** How many texts were drawn since the window was last erased. */
LUMISTO_EXPORT size_t PL_getTextCount(const PL_TextWindow* window);

/** One of them, or null past the last; `x` and `y`, which may be null, receive the left end of its baseline.
 * The text lives until the window is drawn again. */
LUMISTO_EXPORT const char* PL_getText(const PL_TextWindow* window, size_t index, int* x, int* y);

/** Virtual-key codes of PL_sendKey besides the space bar and the digits, which are their characters. */
enum PL_Key {
    kKeyPageUp = 0x21,
    kKeyPageDown = 0x22,
    kKeyLeft = 0x25,
    kKeyUp = 0x26,
    kKeyRight = 0x27,
    kKeyDown = 0x28,
    kKeyKeypad1 = 0x61,
};

/** Hands a key press to the window. */
LUMISTO_EXPORT void PL_sendKey(PL_TextWindow* window, int16_t key);

#ifdef __cplusplus
}
#endif
