/*
 * Builds a document's path from the running program's location, without checking that the document
 * exists.
 */
#include "host/Documents.h"

#include <filesystem>

std::string documentPath(std::string_view name)
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    // A program at /opt/bin/play gives /opt/share/doc/lumisto; if the link cannot be read, the
    // path is relative to the working folder.
    const std::filesystem::path folder = error ? std::filesystem::path("share/doc/lumisto")
                                               : program.parent_path().parent_path() / "share/doc/lumisto";
    return (folder / name).string();
}
