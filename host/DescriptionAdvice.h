#pragma once

#include <filesystem>
#include <string>

/// What is wrong with a movie description (.mtx, .xml) or a URL file (.m4e) that the player refused, found
/// by reading it as the player does and naming the element or the file at fault; empty when nothing is
/// found. The player's status says only what kind of failure it was.
[[nodiscard]] std::string explainDescription(const std::filesystem::path& path);
