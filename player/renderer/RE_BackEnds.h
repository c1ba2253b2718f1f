#pragma once

#include <memory>

class RE_GraphicRenderer;
class RE_SoundRenderer;

/// The entry point "createGraphicRenderer" of a display back-end's module.
using RE_GraphicFactory = std::unique_ptr<RE_GraphicRenderer>(const char* name, const char* option,
                                                              void* window);

/// The entry point of a sound back-end's module. `handle` is the host's window or its audio services.
using RE_SoundFactory = std::unique_ptr<RE_SoundRenderer>(const char* name, void* handle);

/// Makes the built-in display back-end of that name, or after a warning the SDL one.
std::unique_ptr<RE_GraphicRenderer> createGraphicRenderer(const char* name, const char* option, void* window);

std::unique_ptr<RE_SoundRenderer> createDDSoundRenderer(const char* name, void* window);
std::unique_ptr<RE_SoundRenderer> createSDLSoundRenderer(const char* name, void* handle);
/// The Sound Manager's.
std::unique_ptr<RE_SoundRenderer> createSoundRenderer(const char* name, void* handle);
/// `hostStream` points to a PL_RealStream.
std::unique_ptr<RE_SoundRenderer> createRealSoundRenderer(const char* name, void* hostStream);

/// Enters the factories of all built-in back-ends in the module registry, where RE_Renderer finds them.
/// Only the first call does anything.
void RE_registerBackEnds();

/// The name of the factory in a sound back-end's module, or null when there is no such back-end.
[[nodiscard]] const char* RE_getSoundEntryPoint(const char* name);

inline constexpr char kGraphicEntryPoint[] = "createGraphicRenderer";
