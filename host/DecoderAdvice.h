#pragma once

#include <cstdint>
#include <optional>
#include <string>

/// A stream of the presentation that the player has no decoder for, as the library names it when it
/// leaves the stream out.
struct UndecodableStream {
    uint32_t esId = 0;
    uint32_t streamType = 0;
    uint32_t objectType = 0;

    bool operator==(const UndecodableStream&) const = default;
};

/// The stream that a line of the library's log names, when the line says that a stream cannot be decoded.
[[nodiscard]] std::optional<UndecodableStream> findUndecodableStream(const std::string& line);

/// What the stream holds, by name, and what the player would decode in its place: "H.264 / AVC video, which
/// the player cannot decode; it decodes MPEG-4 video, as written by: ffmpeg ...".
[[nodiscard]] std::string explainUndecodable(const UndecodableStream& stream);
