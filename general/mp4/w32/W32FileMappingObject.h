#pragma once

#include "general/mp4/src/io/FileMappingObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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

private:
    std::string m_fileName;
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
