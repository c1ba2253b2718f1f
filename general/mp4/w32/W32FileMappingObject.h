#pragma once

#include "general/mp4/src/io/FileMappingObject.h"
#include "general/os/OS_File.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

/// A regular file of less than 4 GiB, read by offset. The many small reads of atoms and short samples are
/// served from a few windows of the parts read last, and a large sample is read straight into its buffer.
/// Unlike a mapping, a file that is cut short while it is read gives a failed read rather than a signal that
/// ends the process; one that grows keeps the size it had when it was opened, and one that is replaced is
/// read as it was. Reads may come from any thread.
class W32FileMappingObject final : public FileMappingObject {
public:
    /// Bytes that a window holds, how many there are, and the reads that bypass them.
    static constexpr size_t kWindowSize = size_t{32} << 10;
    static constexpr size_t kWindows = 4;
    static constexpr size_t kDirectRead = size_t{8} << 10;

    W32FileMappingObject() : FileMappingObject(nullptr, 0) {}

    /// kFileNotFound when it cannot be opened; kIoError when it is too large or cannot be read.
    MP4Status open(std::string_view name) override;
    MP4Status close() override;

    /// Ignores case.
    [[nodiscard]] bool matchesName(std::string_view name) const override;

    [[nodiscard]] bool read(uint32_t offset, std::span<uint8_t> buffer) const override;
    [[nodiscard]] bool isCutShort() const override;

private:
    struct Window {
        std::vector<uint8_t> bytes; ///< What the file held from `start` on; empty until first used.
        uint32_t start = 0;
        uint64_t lastUse = 0;
    };

    [[nodiscard]] bool readFromFile(uint32_t offset, std::span<uint8_t> buffer) const;
    /// The window that holds the range, filled now if none did; null when the file no longer has it.
    [[nodiscard]] const Window* findWindow(uint32_t offset, size_t length) const;

    OS_File m_file;
    std::string m_fileName;
    mutable std::mutex m_mutex; ///< Guards the windows.
    mutable std::array<Window, kWindows> m_windows;
    mutable uint64_t m_uses = 0;
};

MP4Status W32FileMappingObject_create(std::string_view name, std::unique_ptr<FileMappingObject>& mapping);

/// `url` is a "file:" URL, which is not unescaped, or a path.
MP4Status W32FileMappingObject_createFromURL(std::string_view url,
                                             std::unique_ptr<FileMappingObject>& mapping);

/// kFileNotFound unless the path names a regular file: reading a FIFO or a device could block for ever.
MP4Status W32FileMappingObject_fileExists(const std::string& path);

/// kIoError from 4 GiB on.
MP4Status W32FileMappingObject_fileSize(const std::string& path, uint32_t& size);

/// The path part of a URL, which starts with a slash, as a path: the slash goes if a drive letter follows.
[[nodiscard]] std::string_view W32FileMappingObject_localPath(std::string_view urlPath);
