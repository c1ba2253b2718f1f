#pragma once

#include "general/os/OS_Compiler.h"
#include "general/os/OS_Status.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct OS_FileCloser {
    void operator()(std::FILE* file) const;
};

/// An open file. It closes itself, unless it is standard output or standard error.
using OS_File = std::unique_ptr<std::FILE, OS_FileCloser>;

/// Opens a file as fopen does, closed on exec; null on failure, with errno set.
[[nodiscard]] OS_File OS_fopen(const std::string& path, const char* mode);

/// Opens a path from outside for reading. Anything but a regular file is refused (a device or a FIFO could
/// block for ever); null on failure, with errno set.
[[nodiscard]] OS_File OS_openRegularFile(const std::string& path);

/// Opens the target of a dump: "stdout", "stderr", or else the file of that name.
[[nodiscard]] OS_File OS_openOutput(const std::string& name, const char* mode);

/// Reads a whole regular file. kFileNotFound, or kIoError (also from 4 GiB on).
OS_Status OS_readFile(const std::string& path, std::string& text);
OS_Status OS_readFile(const std::string& path, std::vector<uint8_t>& bytes);

/// Reads from an offset without moving the file's position, so that threads may share the file. Gives the
/// bytes read, which are fewer than asked for only at the end of the file or after an error: a file that was
/// cut short gives what is left of it.
[[nodiscard]] size_t OS_readAt(std::FILE* file, uint64_t offset, std::span<uint8_t> buffer);

/// Writes the text with one call; false when not all of it was taken.
bool OS_write(std::FILE* file, std::string_view text);

/// fprintf in the C locale.
void OS_print(std::FILE* file, const char* format, ...) OS_PRINTF(2, 3);

/// Both leave their result unchanged on failure. A size of 4 GiB or more is kIoError.
OS_Status OS_getFileSize(const std::string& path, uint32_t& size);
OS_Status OS_getFileModificationTime(const std::string& path, int64_t& seconds);
