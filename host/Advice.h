#pragma once

#include "lumisto/status.h"

#include <string>

/// The one line that lumisto-play shows when the player refuses `source` with `status`: the player's own
/// message, what it means for this input, and what would play.
[[nodiscard]] std::string explainFailure(const std::string& source, OS_Status status);
