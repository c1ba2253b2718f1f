#pragma once

#include "general/os/OS_Status.h"

#include <optional>
#include <string>
#include <string_view>

/// The load address of this library, or of the program that it is linked into.
[[nodiscard]] const void* OS_getModuleHandle();

/// The absolute path of a file beside this library, or beside the program that it is linked into.
[[nodiscard]] std::optional<std::string> OS_getModulePath(std::string_view name);

/// The path of a file in the maker's folder, "Quorvan" beside the library, which is only ever read.
[[nodiscard]] std::optional<std::string> OS_getMakerFolderPath(std::string_view name);

/// The per-user folder with its closing slash, made when it is missing; kIoError when there is none.
OS_Status OS_getAppDataFolder(std::string& folder);

/// Replaces a file of the per-user folder by one that only the user can read.
OS_Status OS_writeAppDataFile(std::string_view name, std::string_view content);

/// "/a/b" gives "file:/a/b", and a relative path, also as "file:a/b", is made absolute; "%" and "#" of a path
/// are escaped. A text that names an existing file is a path even when it looks like a URL ("take 10:30.mp4",
/// "a:b"). Other URLs and the empty text stay.
[[nodiscard]] std::string OS_pathToURL(std::string_view path);

/// "file:/a/b" and "file:///a/b" give "/a/b". Nothing is unescaped. Other schemes have no path.
[[nodiscard]] std::optional<std::string> OS_urlToPath(std::string_view url);
