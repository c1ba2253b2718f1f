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
 *     const uint32_t* pixels = PL_getWindowPixels(window, &pitch);   // 0x..RRGGBB, top row first
 *     ...
 *     player.destroy(&player);
 *     PL_closeWindow(window);
 *
 * A host that plays the sound itself hands the player its audio services through setSoundHandle, made
 * with PL_openSoundHandle.
 *
 * Every call is for the thread that steps the player.
 */
#pragma once

#include "lumisto/status.h"

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
class PL_Window;
class PL_TextWindow;
class PL_SoundHandle;
extern "C" {
#else
typedef struct PL_Window PL_Window;
typedef struct PL_TextWindow PL_TextWindow;
typedef struct PL_SoundHandle PL_SoundHandle;
#endif

/** A window of black pixels of its own; null when it cannot be had. It must outlive the player's renderer.
 * It is a buffer in memory, not a window on a screen: the host shows its pixels itself, for instance in the
 * areas that the presenter below names. */
LUMISTO_EXPORT PL_Window* PL_openWindow(int width, int height);

/** A window over 32-bit pixels that the host lends, `pitch` bytes from row to row; they must outlive it. */
LUMISTO_EXPORT PL_Window* PL_openWindowOver(uint32_t* pixels, int width, int height, int pitch);

/** Takes the window away from the current port too. Null does nothing. */
LUMISTO_EXPORT void PL_closeWindow(PL_Window* window);

/** The pixels, 0x..RRGGBB and top row first; `pitch`, which may be null, receives the bytes per row. The top
 * byte holds no colour and no alpha: it is mostly 0xFF, but not everywhere, so mask it off
 * (pixel & 0x00FFFFFF). In memory each pixel is the bytes blue, green, red and that one. */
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

/** The audio services of a host. The player opens a stream for each sound that plays and writes blocks of
 * interleaved signed little-endian samples to it, each at a time in milliseconds of the host's clock, which
 * is also the clock of the presentation. Each function receives `context`. */
typedef struct PL_AudioServices {
    void* context;
    /** Milliseconds of sound that the host has played. */
    uint32_t (*getPlayTime)(void* context);
    /** The clock starts, pauses, stops and goes back to 0; false when it cannot. */
    bool (*start)(void* context);
    bool (*pause)(void* context);
    bool (*stop)(void* context);
    bool (*rewind)(void* context);
    /** A new stream, by a number of the host's choice that is not negative; -1 refuses it. */
    int (*openStream)(void* context, int channels, int bitsPerSample, int samplesPerSecond);
    /** The time of the sample that the stream expects next. */
    uint32_t (*getExpectedTime)(void* context, int stream);
    /** Samples that begin at `time`; `restarts` when they follow a pause or a seek rather than the last
     * block. False when the host cannot take them. */
    bool (*write)(void* context, int stream, const void* samples, size_t bytes, uint32_t time, bool restarts);
    /** The stream ends; no write follows. */
    void (*closeStream)(void* context, int stream);
} PL_AudioServices;

/** A sound handle for setSoundHandle over the services, which are copied; null when there is no memory.
 * It must outlive the player. */
LUMISTO_EXPORT PL_SoundHandle* PL_openSoundHandle(const PL_AudioServices* services);

/** Null does nothing. */
LUMISTO_EXPORT void PL_closeSoundHandle(PL_SoundHandle* handle);

/** Asks every stream that is open for at least that many milliseconds of samples more, which it writes
 * before this returns. A host calls it when its streams run short. */
LUMISTO_EXPORT void PL_requestSound(PL_SoundHandle* handle, uint32_t milliseconds);

#ifdef __cplusplus
}
#endif
