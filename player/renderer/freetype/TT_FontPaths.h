#pragma once

#include <string>
#include <string_view>
#include <vector>

/// Where to look for a font file, in order: the name as given, "fonts" in each of the system's shared-data
/// folders, the folder of the key "fonts.path", and for Arial, Times and Courier the Liberation font with the
/// same metrics.
///
/// Fontconfig is not asked: it has an answer for every name, and a FontStyle's list of families works only
/// if a missing font is missing.
[[nodiscard]] std::vector<std::string> TT_getFontPaths(std::string_view fileName);
