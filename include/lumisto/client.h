/** @file
 * The interface between the player library and the program that hosts it.
 *
 * The host owns a CL_HostBlock, has CL_Client_Setup fill in its entry points, and drives the player through
 * them, all from one thread of its own:
 *
 *     CL_HostBlock player = {.version = CL_INTERFACE_VERSION, .mode = kModeSDL};
 *     CL_Client_Setup(&player);
 *     player.create(&player);
 *     if (player.open(&player, "clip.mp4") == kOk) {
 *         player.getNaturalSize(&player, &width, &height);
 *         SDL_SetVideoMode(width, height, 32, 0);
 *         player.setWindowSize(&player, width, height);
 *         player.init(&player, 0, 0, NULL);
 *         player.play(&player, 0.0);
 *         while (running)
 *             player.idle(&player, CL_OWN_CLOCK, &time);
 *     }
 *     player.destroy(&player);
 *
 * Times are in seconds. An entry that lacks the client, the presentation or the renderer that it needs
 * answers kInternalError, or a neutral value, and does nothing. Texts are copied before an entry returns.
 */
#pragma once

#include "lumisto/clock.h"
#include "lumisto/source.h"
#include "lumisto/status.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CL_INTERFACE_VERSION 4

/** In place of a time for idle: the presentation's own clock. */
#define CL_OWN_CLOCK (-1.0)

#define CL_FULL_VOLUME 251

/** The display and sound back-ends. Any other number gives DirectDraw with the Sound Manager. */
enum CL_Mode {
    kModeQuickDraw = 0,      /**< draws into the current port; DirectSound */
    kModeDirectDraw = 1,     /**< draws into the window given to init; DirectSound */
    kModeDirectDrawOnly = 2, /**< the same, without a second try when the back-end cannot be made */
    kModeSDL = 3,            /**< draws into SDL 1.2's video surface; SDL audio */
};

enum CL_MouseEvent {
    kMouseRefreshCursor = 0,
    kMouseLeave = 1, /**< treated as kMouseMove */
    kMouseMove = 2,
    kMouseDrag = 3, /**< a move with the button down */
    kMouseRelease = 4,
    kMousePress = 5,
};

typedef struct CL_HostBlock CL_HostBlock;

struct CL_HostBlock {
    uint16_t hostTag; /**< the host's own */
    uint16_t version; /**< CL_INTERFACE_VERSION, set by the host */
    void* client;     /**< the library's: null before create and after destroy */
    void* hostData;   /**< the host's own */
    uint32_t mode;    /**< a CL_Mode, set by the host and read by create */

    /** Makes the client, in place of any that the block holds, and reads the user's "Lumisto.cfg". */
    OS_Status (*create)(CL_HostBlock* block);

    /** Closes and deletes the client. */
    OS_Status (*destroy)(CL_HostBlock* block);

    /** Ends the presentation and releases the renderer. In kModeSDL that quits SDL's video subsystem, so
     * the host sets the video mode again before the next init. */
    OS_Status (*close)(CL_HostBlock* block);

    /** Makes the renderer and the scene; it follows every successful open. kInternalError when the
     * presentation is no scene or a back-end cannot be loaded. The two numbers are not used. The window
     * is a PL_Window of lumisto/platform.h, which must outlive the renderer; kModeSDL needs none, and
     * kModeQuickDraw draws into the current port instead. */
    OS_Status (*init)(CL_HostBlock* block, uint32_t unused1, uint32_t unused2, void* window);

    /** Closes what is open and opens a URL or a file path. Waits until every stream of the initial object
     * descriptor is attached, or something has failed. A SIGINT or SIGTERM that comes meanwhile, to a
     * handler that the host has installed, ends the wait with kOpenCancelled and nothing open. */
    OS_Status (*open)(CL_HostBlock* block, const char* url);

    /** The same for an MP4 file, an SDP description or a URL file that the host supplies. */
    OS_Status (*openData)(CL_HostBlock* block, const char* name, void* context, DL_ReadFunction read,
                          uint32_t length);

    /** Starts the media, unless they run already, waits for their buffers, and starts the scene. Whether the
     * media did start is told by isReady. After a pause, a time at most half a second before the one drawn
     * last (or a tenth after it) goes on with the scene as it stands; any other time builds the scene there,
     * as a seek does. */
    OS_Status (*play)(CL_HostBlock* block, double time);

    /** Stops the scene and the media, and records the time as the position. */
    OS_Status (*pause)(CL_HostBlock* block, double time);

    /** Lets go of the presentation's media but keeps the renderer. */
    void (*dropMedia)(CL_HostBlock* block);

    /** Advances the presentation, draws one frame and shows it. A time that is not negative becomes the
     * media time, provided that the millisecond has changed since the last step; `mediaTime`, which may be
     * null, receives the time that was drawn. Nothing reports the end: compare with getDuration. */
    OS_Status (*idle)(CL_HostBlock* block, double time, double* mediaTime);

    /** Starts the media, but not the scene, unless they run already. With `noWait` it returns at once: call
     * idle until isReady, then play. After a pause, a time other than the pause's is a seek: play then
     * builds the scene at that time, however close to the pause it is. */
    OS_Status (*playFrom)(CL_HostBlock* block, double time, uint32_t noWait);

    /** Restarts paused or unstarted media at another time and waits for their buffers. Paused, the
     * presentation stays paused: seek draws the frame of the new time, which idle then shows and reports as
     * the time that was drawn until play. */
    OS_Status (*seek)(CL_HostBlock* block, double time);

    /** A CL_MouseEvent at a position in window pixels; the button is 0, 1 or 2. */
    OS_Status (*sendMouseEvent)(CL_HostBlock* block, uint32_t type, int32_t x, int32_t y, uint32_t button,
                                uint32_t unused1, uint32_t unused2);

    /** The key is its character. '+', '-', '0' and 'q' do not reach the scene. */
    OS_Status (*sendKeyEvent)(CL_HostBlock* block, uint32_t pressed, uint32_t key, uint32_t unused1,
                              uint32_t unused2);

    /** The size of the frame, 352 x 288 until this is called. Calling it again, with any size, also makes the
     * player draw the whole picture anew: a host that has written into the window's pixels itself calls it,
     * since a video leaves the parts of the window that have not changed since its last picture alone. */
    OS_Status (*setWindowSize)(CL_HostBlock* block, uint32_t width, uint32_t height);

    /** Places the frame in the window. Unlike the others it answers non-zero when it took effect. */
    uint32_t (*setTranslationAndScale)(CL_HostBlock* block, int32_t x, int32_t y, float scaleX, float scaleY);

    /** The 3 x 3 display matrix: elements 0 and 4 scale, 6 and 7 translate. */
    OS_Status (*setMatrix)(CL_HostBlock* block, const float matrix[9]);

    /** 0 to CL_FULL_VOLUME. It reaches only the sounds of a scene that is playing. */
    OS_Status (*setVolume)(CL_HostBlock* block, int16_t volume);

    void (*reserved18)(CL_HostBlock* block);

    /** Before the first play, makes the next flush show the whole frame. */
    void (*resetClip)(CL_HostBlock* block, uint32_t unused);

    /** Whether init has succeeded since the last open or close. */
    bool (*isInitialised)(CL_HostBlock* block);
    uint32_t (*hasMedia)(CL_HostBlock* block);

    /** That of the scene stream; 0 or less when it is not known. */
    double (*getDuration)(CL_HostBlock* block);

    /** The scene's size, else the video's, else 352 x 288; or 0 x 0 when there is nothing to see. */
    void (*getNaturalSize)(CL_HostBlock* block, uint32_t* width, uint32_t* height);

    OS_Status (*getBytesReceived)(CL_HostBlock* block, uint64_t* bytes);

    /** False while the media are starting or refilling their buffers. `status`, which may be null, receives
     * kNotReady, kOk or what kept them from playing. */
    bool (*isReady)(CL_HostBlock* block, OS_Status* status);

    /** Whether late network data has stopped the clock. */
    uint32_t (*isFrozen)(CL_HostBlock* block);

    /** 0 while the display back-end runs with the option "fast". */
    uint32_t (*isSecureMode)(CL_HostBlock* block);

    /** @name The host's callbacks
     * Each may be null. They run inside idle or an input entry and must not call an entry themselves; their
     * texts are valid during the call only.
     * @{ */

    /** An Anchor or a script asks for a URL, which is the presentation's and not to be trusted. A relative
     * one is relative to the presentation, except that an Anchor of a scene that an Inline brings in gives it
     * resolved against that scene's own URL. `target` may be null. */
    void (*openURL)(CL_HostBlock* block, const char* url, const char* target);
    void (*reservedCallback)(CL_HostBlock* block, void* first, void* second);
    void (*setDescription)(CL_HostBlock* block, const char* text);
    void (*setTitle)(CL_HostBlock* block, const char* text);
    /** @} */

    /** Like open, for one stream whose packets the host receives itself. */
    OS_Status (*openPacketStream)(CL_HostBlock* block, const char* url, DL_PacketSource* source);

    /** The host's audio services, a PL_SoundHandle of lumisto/platform.h; from the next init on, sound goes
     * there in every mode. */
    void (*setSoundHandle)(CL_HostBlock* block, void* handle);

    void (*reserved30)(CL_HostBlock* block);

    /** Sets one of the "network." properties for the next open. */
    OS_Status (*setProperty)(CL_HostBlock* block, const char* key, const char* value);

    void (*reserved32)(CL_HostBlock* block);

    /** The shortest time between two pictures so far, at most 0.05. */
    double (*getFrameDuration)(CL_HostBlock* block);

    /** Lends a clock to the open presentation and to later ones; each releases it when it ends. */
    void (*setClock)(CL_HostBlock* block, ML_HostClock* clock);

    /** Shows the last frame's changes again without advancing. */
    OS_Status (*flush)(CL_HostBlock* block);
};

/** Clears the client handle and fills in the entry points. With another version it logs an error that says
 * to rebuild the host against these headers, answers kIncompatibleVersion and changes nothing. */
LUMISTO_EXPORT OS_Status CL_Client_Setup(CL_HostBlock* block);

#ifdef __cplusplus
}
#endif
