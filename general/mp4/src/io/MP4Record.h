#pragma once

#include "general/mp4/src/io/MP4BodyReader.h"
#include "general/mp4/src/io/MP4OutputStream.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

/// What atoms, descriptors and commands share: a header that declares a size, then a body. A kind lists the
/// plain fields that its body starts with in codeFields, and adds readBody and writeBody for whatever
/// follows.
class MP4Record {
public:
    virtual ~MP4Record() = default;

    /// Header and body: as read, or as last calculated.
    [[nodiscard]] uint32_t size() const { return m_size; }

    MP4Status calculateSize();

    /// Writes at most size() bytes; kIoError when the record has grown since calculateSize.
    MP4Status serialize(std::span<uint8_t> buffer);

    /// Calculates the size, fits the handle to it and serialises.
    MP4Status serializeInto(MP4Handle& handle);

protected:
    MP4Record() = default;
    MP4Record(const MP4Record&) = default;
    MP4Record& operator=(const MP4Record&) = default;

    virtual void codeFields(MP4FieldCoder&) {}
    virtual void readBody(MP4BodyReader&) {}
    virtual void writeBody(MP4OutputStream&) {}

    uint32_t m_size = 0;

private:
    /// Settles the form of the header for a body of that length, and gives the header's length.
    virtual uint32_t chooseHeader(uint64_t bodyLength) = 0;
    virtual void writeHeader(MP4OutputStream& out) = 0;
};

/// A text field of a file: up to its first zero byte, which it may lack.
[[nodiscard]] std::string_view MP4_textOf(MP4Bytes bytes);

/// Takes `record` over if it is of that kind; null, leaving it alone, if the file chose another.
template <class Kind, class Record>
[[nodiscard]] std::unique_ptr<Kind> MP4_takeAs(std::unique_ptr<Record>& record)
{
    if (!dynamic_cast<Kind*>(record.get()))
        return nullptr;
    return std::unique_ptr<Kind>(static_cast<Kind*>(record.release()));
}
