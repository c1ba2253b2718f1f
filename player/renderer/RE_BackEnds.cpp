/*
 * Ties the names of the display and sound back-ends to the functions that make them.
 * RE_registerBackEnds() enters both tables in the library registry, under a library name and an
 * entry point. The display back-ends share one factory, which picks the class by name; the sound
 * back-ends have a factory each, and RE_getSoundEntryPoint() tells under which name it was
 * entered.
 */
#include "player/renderer/RE_BackEnds.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Library.h"
#include "player/renderer/DirectSound/RE_DDSoundRenderer.h"
#include "player/renderer/QTSound/RE_QTSoundRenderer.h"
#include "player/renderer/QuickDraw/RE_DDRenderer.h"
#include "player/renderer/RealSound/RE_RealSoundRenderer.h"
#include "player/renderer/ddbliter/RE_DirectDrawRenderer.h"
#include "player/renderer/sdl/RE_SDLGraphicRenderer.h"
#include "player/renderer/sdl/RE_SDLSoundRenderer.h"

#include <mutex>
#include <string_view>
#include <tuple>

namespace {

constexpr const char* kGraphicBackEnds[] = {"DirectDraw", "QuickDraw", "SDLVideo"};

struct SoundBackEnd {
    const char* name;
    const char* entryPoint;
    RE_SoundFactory* factory;
};

// Registration and RE_getSoundEntryPoint() both read this table, so the entry point handed out is
// the one registered.
constexpr SoundBackEnd kSoundBackEnds[] = {
    {"DirectSound", "createDDSoundRenderer", createDDSoundRenderer},
    {"RealSound", "createRealSoundRenderer", createRealSoundRenderer},
    {"QTSound", "createSoundRenderer", createSoundRenderer},
    {"SDLAudio", "createSDLSoundRenderer", createSDLSoundRenderer},
};

void registerAll()
{
    // A row that finds no room is reported when its back-end is loaded.
    for (const char* name : kGraphicBackEnds)
        std::ignore = OS_registerInternalLibrary(name, kGraphicEntryPoint, createGraphicRenderer);
    for (const SoundBackEnd& backEnd : kSoundBackEnds)
        std::ignore = OS_registerInternalLibrary(backEnd.name, backEnd.entryPoint, backEnd.factory);
}

} // namespace

std::unique_ptr<RE_GraphicRenderer> createGraphicRenderer(const char* name, const char* option, void* window)
{
    // The views compare characters, where == on the bare pointers would compare addresses. `name`
    // must not be null; `option` may be.
    if (std::string_view(name) == "DirectDraw")
        return std::make_unique<RE_DirectDrawRenderer>(static_cast<PL_Window*>(window));
    if (std::string_view(name) == "QuickDraw") {
        if (option && std::string_view(option) == "fast")
            return std::make_unique<RE_DDRenderer>(static_cast<PL_Window*>(window));
        return std::make_unique<RE_QuickDrawRenderer>();
    }
    // "SDLVideo" itself gets here too, and skips the warning.
    if (std::string_view(name) != "SDLVideo")
        OS_LOG_WARNING("createGraphicRenderer", "unknown renderer: %s. Using SDL", name);
    return std::make_unique<RE_SDLGraphicRenderer>();
}

std::unique_ptr<RE_SoundRenderer> createSDLSoundRenderer(const char* /*name*/, void* /*handle*/)
{
    return std::make_unique<RE_SDLSoundRenderer>();
}

std::unique_ptr<RE_SoundRenderer> createDDSoundRenderer(const char* /*name*/, void* window)
{
    return std::make_unique<RE_DDSoundRenderer>(window);
}

std::unique_ptr<RE_SoundRenderer> createSoundRenderer(const char* /*name*/, void* /*handle*/)
{
    return std::make_unique<RE_QTSoundRenderer>();
}

std::unique_ptr<RE_SoundRenderer> createRealSoundRenderer(const char* /*name*/, void* hostStream)
{
    return std::make_unique<RE_RealSoundRenderer>(static_cast<PL_RealStream*>(hostStream));
}

void RE_registerBackEnds()
{
    static std::once_flag once;
    // Callers that arrive while the first one is still registering wait here until it is done.
    std::call_once(once, registerAll);
}

// Case counts in `name`, and an unknown one gets no fallback, unlike in createGraphicRenderer().
// The result is a string literal, so the caller may keep the pointer.
const char* RE_getSoundEntryPoint(const char* name)
{
    for (const SoundBackEnd& backEnd : kSoundBackEnds) {
        if (std::string_view(name) == backEnd.name)
            return backEnd.entryPoint;
    }
    return nullptr;
}
