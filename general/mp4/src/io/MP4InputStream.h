#pragma once

#include "general/mp4/src/io/FileMappingObject.h"

#include <cstdarg>
#include <cstdint>
#include <span>

/// The one bounded reader through which every byte enters the library. Numbers are big-endian. A read that
/// would pass the end gives kIoError and consumes nothing. In dump mode a read with a `name` prints its
/// value.
class MP4InputStream {
public:
    /// How deep the parsers are inside one another, which a hostile file must not push without limit.
    struct Nesting {
        uint32_t atoms = 0;
        uint32_t descriptors = 0;
    };

    MP4InputStream(const MP4InputStream&) = delete;
    MP4InputStream& operator=(const MP4InputStream&) = delete;
    virtual ~MP4InputStream() = default;

    [[nodiscard]] virtual const FileMappingObject& getFileMappingObject() const = 0;
    [[nodiscard]] uint32_t position() const { return m_position; }
    [[nodiscard]] uint32_t available() const { return m_size - m_position; }

    [[nodiscard]] bool holds(uint64_t offset, uint64_t length) const
    {
        return offset <= m_size && length <= m_size - offset;
    }

    MP4Status read8(uint32_t& value, const char* name = nullptr) { return readNumber(1, value, name); }
    MP4Status read16(uint32_t& value, const char* name = nullptr) { return readNumber(2, value, name); }
    MP4Status read32(uint32_t& value, const char* name = nullptr) { return readNumber(4, value, name); }

    /// A number of one to four bytes.
    MP4Status readNumber(uint32_t width, uint32_t& value, const char* name);
    MP4Status readData(std::span<uint8_t> buffer, const char* name = nullptr);
    MP4Status skip(uint32_t count);

    /// Reads anywhere in the source without moving the position.
    MP4Status readAt(uint64_t offset, std::span<uint8_t> buffer, const char* name = nullptr) const;

    /// Prints one indented line to standard output, in dump mode only.
    [[gnu::format(printf, 2, 3)]] void msg(const char* format, ...) const;
    [[gnu::format(printf, 2, 0)]] void vmsg(const char* format, va_list arguments) const;

    bool debug = false;
    uint32_t indent = 0;
    Nesting nesting;

protected:
    explicit MP4InputStream(uint32_t size) : m_size(size) {}

private:
    /// Called only for a range that is not empty and lies inside the source.
    [[nodiscard]] virtual bool fetch(uint32_t offset, std::span<uint8_t> buffer) const;

    uint32_t m_size;
    uint32_t m_position = 0;
};

/// Reads the caller's bytes, which must outlive it.
class MP4MemoryInputStream final : public MP4InputStream {
public:
    explicit MP4MemoryInputStream(MP4Bytes bytes)
        : MP4InputStream(static_cast<uint32_t>(bytes.size())), m_mapping(bytes)
    {}

    [[nodiscard]] const FileMappingObject& getFileMappingObject() const override { return m_mapping; }

private:
    MemoryFileMappingObject m_mapping;
};

/// Reads an open mapping object, which must outlive it.
class MP4FileMappingInputStream : public MP4InputStream {
public:
    explicit MP4FileMappingInputStream(const FileMappingObject& mapping)
        : MP4InputStream(mapping.size()), m_mapping(mapping)
    {}

    [[nodiscard]] const FileMappingObject& getFileMappingObject() const override { return m_mapping; }

private:
    const FileMappingObject& m_mapping;
};

/// Reads through a callback; the mapping object only gives the size.
class MP4CallbackInputStream final : public MP4FileMappingInputStream {
public:
    MP4CallbackInputStream(const FileMappingObject& mapping, MP4ReadCallback callback)
        : MP4FileMappingInputStream(mapping), m_callback(std::move(callback))
    {}

private:
    [[nodiscard]] bool fetch(uint32_t offset, std::span<uint8_t> buffer) const override
    {
        return m_callback(offset, buffer);
    }

    MP4ReadCallback m_callback;
};

/// One level of nested parsing: counts it, and brackets its dump lines.
class MP4NestingScope {
public:
    MP4NestingScope(MP4InputStream& stream, uint32_t& depth);
    MP4NestingScope(const MP4NestingScope&) = delete;
    MP4NestingScope& operator=(const MP4NestingScope&) = delete;
    ~MP4NestingScope();

    /// A level that fails stays open in the dump, which then ends where the fault is.
    void succeed() { m_succeeded = true; }

private:
    MP4InputStream& m_stream;
    uint32_t& m_depth;
    bool m_succeeded = false;
};
