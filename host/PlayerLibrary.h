#pragma once

#include "host/Options.h"
#include "lumisto/client.h"

/// Loads the player library from the folder "lib" beside this program's folder, with the configuration that
/// the options call for, and has it fill in the block. Throws Failure.
void loadPlayerLibrary(const Options& options, CL_HostBlock& block);

/// Returns once the lines that the library has logged so far are on standard error.
void flushPlayerMessages();
