#pragma once

#include "general/mp4/MP4Movies.h"
#include "lumisto/status.h"

/// Gives a movie that declares no scene (scene profile 0xFF) one that shows its first video track and plays
/// its first audio track.
///
/// An object-descriptor track (241) and a scene track (240) are added in memory, and become the only entries
/// of the initial object descriptor. Any other movie is left as it is, including one that has been here
/// before.
OS_Status DL_SynthesizeScene(MP4Movie& movie);
