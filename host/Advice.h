#pragma once

#include "host/DecoderAdvice.h"
#include "lumisto/status.h"

#include <filesystem>
#include <string>
#include <vector>

/// What the player said on its way to a refusal that tells more than its status.
struct PlayerReasons {
    /// The streams that the player left out for want of a decoder, which explain a failure for want of one.
    std::vector<UndecodableStream> undecodable;
    /// Why a presentation without a scene has nothing to show.
    std::string sceneless;
    /// What is left of a file that was cut short while it played.
    std::string cutShort;
};

/// The one line that lumisto-play shows when the player refuses `source` with `status`: the player's own
/// message, what it means for this input, and what would play.
[[nodiscard]] std::string explainFailure(const std::string& source, OS_Status status,
                                         const PlayerReasons& reasons = {});

/// What a local file is when its first bytes say another kind than its name, which the player goes by: "an
/// MP4 file named .wrl, ...: rename it to end in .mp4"; empty when they agree, or say nothing known.
[[nodiscard]] std::string explainMisnamedFile(const std::filesystem::path& path);

/// What a local file is when it is a picture, which is no presentation of its own, whatever its format: where
/// to name it instead, or that the player cannot read it; empty for any other file.
[[nodiscard]] std::string explainPicture(const std::filesystem::path& path);
