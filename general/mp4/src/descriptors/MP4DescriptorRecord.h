#pragma once

#include "general/mp4/src/MP4LinkedList.h"
#include "general/mp4/src/io/MP4Record.h"

#include <cstdint>
#include <memory>

/// Class tags of ISO/IEC 14496-1, and the MP4 file format's own from ISO/IEC 14496-14.
enum MP4DescriptorTag : uint32_t {
    kObjectDescrTag = 0x01,
    kInitialObjectDescrTag = 0x02,
    kES_DescrTag = 0x03,
    kDecoderConfigDescrTag = 0x04,
    kDecSpecificInfoTag = 0x05,
    kSLConfigDescrTag = 0x06,
    kContentIdentDescrTag = 0x07,
    kSupplContentIdentDescrTag = 0x08,
    kIPI_DescrPointerTag = 0x09,
    kIPMP_DescrPointerTag = 0x0A,
    kQoS_DescrTag = 0x0C,
    kES_ID_IncTag = 0x0E,
    kES_ID_RefTag = 0x0F,
    kMP4_IOD_Tag = 0x10,
    kMP4_OD_Tag = 0x11,
    kFirstOCIDescrTag = 0x40,
    kLanguageDescrTag = 0x43,
    kLastOCIDescrTag = 0x5F,
};

/// The tag and expandable size that start a descriptor or a command.
struct MP4DescriptorHeader {
    uint32_t tag = 0;
    uint32_t size = 0; ///< Of header and body, all of which the source holds.
    uint32_t length = 0;

    MP4Status read(MP4InputStream& stream);
};

/// A descriptor or OD command of ISO/IEC 14496-1. It owns the descriptors inside it.
class MP4DescriptorRecord : public MP4Record {
public:
    [[nodiscard]] uint32_t tag() const { return m_tag; }
    void setTag(uint32_t tag) { m_tag = tag; }

    /// Reads the body behind `header` and leaves the stream at its declared end, as later versions of the
    /// standard may append to it. `role` is "descriptor" or "command", for the dump.
    MP4Status createFromInputStream(const MP4DescriptorHeader& header, MP4InputStream& stream,
                                    const char* role);

protected:
    MP4DescriptorRecord(uint32_t tag, const char* name) : m_tag(tag), m_name(name) {}

private:
    /// The tag and four size bytes.
    static constexpr uint32_t kLongestHeader = 5;

    uint32_t chooseHeader(uint64_t bodyLength) final;
    void writeHeader(MP4OutputStream& out) final;

    uint32_t m_tag;
    const char* m_name; ///< Null for a kind that keeps its body as it is.
    uint32_t m_headerLength = kLongestHeader;
};

using MP4DescriptorPtr = std::unique_ptr<MP4DescriptorRecord>;
using MP4DescriptorList = MP4LinkedList<MP4DescriptorRecord>;

/// A descriptor or command of any tag that has no kind of its own, kept as bytes.
class MP4DefaultDescriptor final : public MP4DescriptorRecord {
public:
    explicit MP4DefaultDescriptor(uint32_t tag) : MP4DescriptorRecord(tag, nullptr) {}

    MP4Handle data;

private:
    void codeFields(MP4FieldCoder& io) override { io.rest(data, "data"); }
};

/// The length byte and text of a URL field.
MP4Handle MP4Descriptors_readURL(MP4BodyReader& in);

/// Writes nothing for an empty URL, whose flag is then clear.
void MP4Descriptors_writeURL(MP4OutputStream& out, MP4Bytes url);
