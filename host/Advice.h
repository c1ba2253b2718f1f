#pragma once

#include "host/DecoderAdvice.h"
#include "lumisto/status.h"

#include <span>
#include <string>

/// The one line that lumisto-play shows when the player refuses `source` with `status`: the player's own
/// message, what it means for this input, and what would play. The streams that the player left out for want
/// of a decoder explain a failure for want of one.
[[nodiscard]] std::string explainFailure(const std::string& source, OS_Status status,
                                         std::span<const UndecodableStream> undecodable = {});
