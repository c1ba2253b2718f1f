#pragma once

// The two built-in decoders of scene description streams. Their result is a chain of `SG_Frame` objects
// that belongs to the caller, and their properties are those of the BIFS configuration (ids 4 to 7).

#include "lumisto/decoder.h"

extern "C" {

/// Binary scenes, registered as "lmsmp4biu". A command stream gives an `SG_UpdateFrame` for each access
/// unit. A BIFS-Anim stream gives an animation frame, and needs the scene among the open parameters.
/// A damaged unit gives kDecoderError and does not keep the next one from decoding.
OS_Status ML_BIFSDecoder_Setup(ML_DecoderSetupTable* table);

/// Text scenes, registered as "lmsmp4wrl". Gives one `SG_UpdateFrame` with all the commands that are due.
OS_Status ML_WRLDecoder_Setup(ML_DecoderSetupTable* table);
}
