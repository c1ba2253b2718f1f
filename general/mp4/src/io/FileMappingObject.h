#pragma once

#include "general/mp4/MP4Types.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

/// Describes a source of bytes as a whole: its size, how its bytes are read, and the folder against which its
/// data references are resolved.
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
    /// As it was when the source was opened: a file keeps this size even when it grows or is cut short.
    [[nodiscard]] uint32_t size() const { return m_size; }

    /// Fills `buffer` from `offset` on, for a range that is not empty and lies inside the size; false when
    /// the bytes are no longer there, as in a file that was cut short since it was opened. Any thread.
    [[nodiscard]] virtual bool read(uint32_t offset, std::span<uint8_t> buffer) const;

    /// Whether the source has become shorter than its size, as a file that is cut short while it is read.
    [[nodiscard]] virtual bool isCutShort() const { return false; }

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
