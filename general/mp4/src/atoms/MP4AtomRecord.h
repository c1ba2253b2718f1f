#pragma once

#include "general/mp4/src/io/MP4Record.h"

#include <cstdint>
#include <memory>

inline constexpr uint32_t kUUIDAtomType = MP4FourCC("uuid");

/// The size and type that start an atom.
struct MP4AtomHeader {
    uint32_t size = 0;
    uint32_t type = 0;
    MP4UUID uuid{};
    uint32_t length = 0; ///< Of the header itself.
};

/// A box of the ISO media file format. It owns the atoms inside it, and is always written with a 32-bit size.
class MP4AtomRecord : public MP4Record {
public:
    MP4AtomRecord(const MP4AtomRecord&) = delete;
    MP4AtomRecord& operator=(const MP4AtomRecord&) = delete;

    [[nodiscard]] uint32_t type() const { return m_type; }
    [[nodiscard]] const MP4UUID& uuid() const { return m_uuid; }
    [[nodiscard]] const char* getName() const { return m_name; }

    /// Takes the type and size from `header`, and reads the body that follows it.
    MP4Status createFromInputStream(const MP4AtomHeader& header, MP4InputStream& stream);

protected:
    MP4AtomRecord(uint32_t type, const char* name, const MP4UUID& uuid = {})
        : m_type(type), m_uuid(uuid), m_name(name)
    {}

    void writeHeader(MP4OutputStream& out) final;

private:
    virtual void codeVersionAndFlags(MP4FieldCoder&) {}
    uint32_t chooseHeader(uint64_t bodyLength) final;

    uint32_t m_type;
    MP4UUID m_uuid;
    const char* m_name;
};

using MP4AtomPtr = std::unique_ptr<MP4AtomRecord>;

/// An atom whose header goes on with a version and flags. No kind refuses a version.
class MP4FullAtomRecord : public MP4AtomRecord {
public:
    uint32_t version = 0;
    uint32_t flags = 0;

protected:
    using MP4AtomRecord::MP4AtomRecord;

    [[nodiscard]] bool hasWideTimes() const { return version == 1; }

private:
    void codeVersionAndFlags(MP4FieldCoder& io) final;
};

/// An atom of a type without a kind of its own, kept as bytes.
class UnknownAtom final : public MP4AtomRecord {
public:
    explicit UnknownAtom(uint32_t type, const MP4UUID& uuid = {}) : MP4AtomRecord(type, "unknown atom", uuid)
    {}

    MP4Handle data;

private:
    void codeFields(MP4FieldCoder& io) override { io.rest(data, "unknown atom data"); }
};

/// 'free' or 'skip'. Only its length is kept: a file may hold any amount of free space.
class FreeSpaceAtom final : public MP4AtomRecord {
public:
    FreeSpaceAtom() : MP4AtomRecord(MP4FourCC("free"), "free space") {}

private:
    void codeFields(MP4FieldCoder& io) override { io.filler(m_length, "data"); }

    uint32_t m_length = 0;
};
