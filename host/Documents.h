#pragma once

#include <string>
#include <string_view>

/// Where a document of the player lies: share/doc/lumisto beside the program's bin folder, in an installed
/// copy and in a build tree alike. Messages name it, so that a user can open it.
[[nodiscard]] std::string documentPath(std::string_view name);
