#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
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

/// The enabled tracks of an MP4 file that hold neither MPEG-4 media nor anything else that the player reads,
/// by what they hold: "its track 1 is H.264 / AVC video (avc1)"; empty when there are none, or when the file
/// cannot be read as one.
[[nodiscard]] std::string nameTracksOfOtherCodecs(const std::filesystem::path& path);

/// Which table of a track of an MP4 file claims more entries than it holds: "a track of the file is damaged:
/// its chunk offsets (stco) say 100001 entries and hold 1"; empty when none does.
[[nodiscard]] std::string nameDamagedTable(const std::filesystem::path& path);

/// The header of an atom of an ISO media file: its type, its whole size (0 when it runs to the end of the
/// file) and the size of the header itself.
struct AtomHeader {
    std::string type;
    uint64_t size = 0;
    uint64_t headerBytes = 0;
};

/// The header of the atom at that offset; none when the file ends first.
[[nodiscard]] std::optional<AtomHeader> readAtomHeader(std::istream& file, uint64_t offset);
