#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

/// The presentation that a link of the scene playing now names, as lumisto-play would take it from its
/// command line: a path for a local file, a URL otherwise. `url` is the link as the scene gives it, resolved
/// against `current` (a path or a URL) as RFC 3986 resolves a reference; `target` is the frame that it names,
/// with or without "target=", and may be null. None for a link that stays in the scene playing now (an empty
/// one, or "#name"), one to another frame, one of a kind that lumisto-play does not open, and one from a
/// network presentation to a local file, which a presentation from elsewhere has no business reading.
[[nodiscard]] std::optional<std::string> resolveLink(std::string_view url, const char* target,
                                                     std::string_view current);

/// The scheme of a URL in lower case, without its colon; empty for a plain path (a drive letter is none).
[[nodiscard]] std::string schemeOf(std::string_view source);

/// The file that a path or a "file:" URL names; none for a network URL, or for a URL whose escapes give a
/// control character.
[[nodiscard]] std::optional<std::filesystem::path> localFile(std::string_view source);
