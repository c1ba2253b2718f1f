#pragma once

#include "general/mp4/MP4Types.h"

#include <cstdarg>
#include <cstdint>
#include <span>

/// Moves fields between a record and its bytes, in whichever direction, so that a record lists a plain layout
/// once for reading, sizing and writing. The first failure sticks and turns what follows into nothing. The
/// names are those of the dump.
class MP4FieldCoder {
public:
    void field8(uint32_t& value, const char* name = nullptr) { codeNumber(1, value, name); }
    void field16(uint32_t& value, const char* name = nullptr) { codeNumber(2, value, name); }
    void field32(uint32_t& value, const char* name = nullptr) { codeNumber(4, value, name); }

    /// A time or duration: two words if `wide`, else its lower half.
    void field32or64(bool wide, uint64_t& value, const char* name = nullptr);

    /// A block of fixed length.
    virtual void block(std::span<uint8_t> bytes, const char* name) = 0;

    /// The block that fills the rest of the record.
    virtual void rest(MP4Handle& bytes, const char* name) = 0;

    /// The rest of the record, whose bytes mean nothing: reading only counts them, writing gives zeros.
    virtual void filler(uint32_t& length, const char* name) = 0;

    /// A line for the dump, which only reading prints.
    [[gnu::format(printf, 2, 3)]] void msg(const char* format, ...) const;

    /// Keeps the first status that is not kOk; true while there has been none.
    bool check(MP4Status status)
    {
        if (ok())
            m_status = status;
        return ok();
    }

    [[nodiscard]] bool ok() const { return m_status == MP4Status::kOk; }
    MP4Status status() const { return m_status; }

protected:
    ~MP4FieldCoder() = default;

private:
    virtual void codeNumber(uint32_t width, uint32_t& value, const char* name) = 0;
    [[gnu::format(printf, 2, 0)]] virtual void print(const char*, va_list) const {}

    MP4Status m_status = MP4Status::kOk;
};
