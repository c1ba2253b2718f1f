#pragma once

#include "general/mp4/src/io/FileMappingObject.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

/// The parts of a mapped file that were read last, which alone keep their pages in the process: the others
/// are dropped from the mapping, so that what a film takes stays near what is being read, whatever its
/// length. The page cache keeps them, and reading them again costs a fault, as after a seek. Any thread.
class W32ResidentWindow {
public:
    /// Bytes of the file that a part holds, and how many parts stay.
    static constexpr size_t kPartSize = size_t{1} << 20;
    static constexpr size_t kKeptParts = 8;

    void reset(const uint8_t* data, uint32_t size);
    void noteRead(uint32_t offset, size_t length);

private:
    static constexpr uint32_t kNone = UINT32_MAX;

    struct Kept {
        uint32_t part = kNone;
        uint64_t lastUse = 0;
    };

    void touch(uint32_t part);

    const uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
    std::atomic<uint32_t> m_lastPart{kNone}; // Reads within it take no lock.
    std::mutex m_mutex;
    std::array<Kept, kKeptParts> m_kept;
    uint64_t m_uses = 0;
};

/// A regular file of less than 4 GiB, mapped read-only as a whole, so that reading a sample costs one copy.
class W32FileMappingObject final : public FileMappingObject {
public:
    W32FileMappingObject() : FileMappingObject(nullptr, 0) {}
    ~W32FileMappingObject() override;

    /// kFileNotFound when it cannot be opened; kIoError when it is empty, too large or cannot be mapped.
    MP4Status open(std::string_view name) override;
    MP4Status close() override;

    /// Ignores case.
    [[nodiscard]] bool matchesName(std::string_view name) const override;

    void noteRead(uint32_t offset, size_t length) const override { m_window.noteRead(offset, length); }

private:
    std::string m_fileName;
    mutable W32ResidentWindow m_window;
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
