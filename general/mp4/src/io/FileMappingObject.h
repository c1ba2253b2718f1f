#pragma once

#include "general/mp4/MP4Types.h"

#include <cstdint>
#include <string>
#include <string_view>

/// Describes a source of bytes as a whole: its size, its bytes if they are in memory, and the folder against
/// which its data references are resolved.
class FileMappingObject {
public:
    FileMappingObject(const FileMappingObject&) = delete;
    FileMappingObject& operator=(const FileMappingObject&) = delete;
    virtual ~FileMappingObject() = default;

    /// Only a file has a name: for the other kinds there is nothing to open, and only no name matches.
    virtual MP4Status open(std::string_view name);
    virtual MP4Status close() { return MP4Status::kOk; }
    [[nodiscard]] virtual bool matchesName(std::string_view name) const { return name.empty(); }

    /// Empty when the source is not in memory.
    [[nodiscard]] MP4Bytes data() const { return {m_data, m_data ? m_size : 0}; }
    [[nodiscard]] uint32_t size() const { return m_size; }

    /// Told after `length` bytes of `data()` from `offset` on were read; any thread.
    virtual void noteRead(uint32_t /*offset*/, size_t /*length*/) const {}

    /// The file's folder with its last separator; empty when there is none.
    [[nodiscard]] const std::string& parentPath() const { return m_parentPath; }

protected:
    FileMappingObject(const uint8_t* data, uint32_t size) : m_data(data), m_size(size) {}

    const uint8_t* m_data;
    uint32_t m_size;
    std::string m_parentPath;
};

/// Less than 4 GiB of the caller's bytes, which must outlive it.
class MemoryFileMappingObject final : public FileMappingObject {
public:
    explicit MemoryFileMappingObject(MP4Bytes bytes)
        : FileMappingObject(bytes.data(), static_cast<uint32_t>(bytes.size()))
    {}
};

/// A source that is known only by its size and is read through a callback.
class CallbackFileMappingObject final : public FileMappingObject {
public:
    explicit CallbackFileMappingObject(uint32_t size) : FileMappingObject(nullptr, size) {}
};
