#pragma once

#include "host/DecoderAdvice.h"
#include "host/Options.h"
#include "lumisto/client.h"

#include <vector>

/// Loads the player library from the folder "lib" beside this program's folder, with the configuration that
/// the options call for. Throws Failure.
void loadPlayerLibrary(const Options& options);

/// Has the library loaded fill in the block. Throws Failure.
void setUpPlayer(CL_HostBlock& block);

/// Names the presentation that the library's lines are about from now on.
void namePresentation(const std::string& source);

/// Returns once the lines that the library has logged so far are on standard error.
void flushPlayerMessages();

/// Throws Failure when the library has said that it could read nothing of the presentation's scene. Called
/// after the first frame, which decodes the scene of a local file; the Inlines that the scene holds come
/// later.
void refuseAnEmptyScene();

/// Why the player has refused a presentation for having no scene, in its own words, or empty. Called once
/// its lines are flushed.
[[nodiscard]] std::string takeScenelessReason();
/// What the player has said of a file that was cut short while it played, in its own words, or empty.
/// Called once its lines are flushed.
[[nodiscard]] std::string takeCutShortReason();
/// Throws Failure once the library has said that the nodes of the scenes have filled the memory that they
/// may take, so that the scene would play on without them. With `flush`, of all that it has logged so far.
void refuseAFullScene(bool flush);

/// The streams that the player has left out for want of a decoder since the last call, each once; with
/// `flush`, of all that it has logged so far.
[[nodiscard]] std::vector<UndecodableStream> takeUndecodableStreams(bool flush);
