/*
 * Handles the framing shared by descriptors and commands: a tag byte, a size of variable length,
 * then the body. On reading, the header is parsed first and createFromInputStream then hands the
 * body to the derived class. On writing, chooseHeader must settle the header's length before
 * writeHeader, which relies on it to split the size into bytes.
 */
#include "general/mp4/src/descriptors/MP4DescriptorRecord.h"

#include "general/mp4/src/MP4Failure.h"

namespace {

constexpr uint32_t kSizeGroupBits = 7;
constexpr uint32_t kSizeGroupMask = 0x7F;
constexpr uint32_t kMoreSizeBytes = 0x80;

} // namespace

MP4Status MP4DescriptorHeader::read(MP4InputStream& stream)
{
    const uint32_t start = stream.position();
    MP4_TRY(stream.read8(tag, "class tag"));
    uint32_t bodyLength = 0;
    // Each size byte adds seven bits, highest first, and its top bit says that another follows:
    // 0x81 0x00 gives 128. The starting value only gets the loop going.
    for (uint32_t byte = kMoreSizeBytes; byte & kMoreSizeBytes;) {
        MP4_TRY(stream.read8(byte, "size byte"));
        bodyLength = bodyLength << kSizeGroupBits | (byte & kSizeGroupMask);
    }
    // A body longer than what the stream still holds is refused here, before anything of it is
    // read.
    if (bodyLength > stream.available())
        return MP4_FAIL(kIoError);
    length = stream.position() - start;
    size = length + bodyLength;
    return MP4Status::kOk;
}

MP4Status MP4DescriptorRecord::createFromInputStream(const MP4DescriptorHeader& header,
                                                     MP4InputStream& stream, const char* role)
{
    m_size = header.size;
    if (m_name)
        stream.msg("%s is %s", role, m_name);
    else
        stream.msg("%s is (some %s with tag 0x%02x and size %u)", role, role, m_tag, m_size);

    // The end is worked out before the body is read, because reading moves the position.
    const uint32_t end = stream.position() + (header.size - header.length);
    MP4BodyReader in(stream, header.size, header.length);
    codeFields(in);
    readBody(in);
    MP4_TRY(in.status());
    return stream.position() < end ? stream.skip(end - stream.position()) : MP4Status::kOk;
}

uint32_t MP4DescriptorRecord::chooseHeader(uint64_t bodyLength)
{
    // Starts from the tag and one size byte and adds a byte for each further seven bits: a body of
    // 127 bytes gives 2, 128 gives 3 and 16384 gives 4.
    m_headerLength = 2;
    while ((bodyLength >>= kSizeGroupBits) != 0)
        ++m_headerLength;
    return m_headerLength;
}

void MP4DescriptorRecord::writeHeader(MP4OutputStream& out)
{
    // Four size bytes carry 28 bits, so a body of 2^28 bytes or more can't be written.
    if (m_headerLength > kLongestHeader) {
        out.check(MP4_FAIL(kIoError));
        return;
    }
    out.write8(m_tag);
    const uint32_t bodyLength = m_size - m_headerLength;
    // Goes from the highest group down to group 0, which alone lacks the continuation bit. A body
    // of 200 bytes is written as 0x81 0x48.
    for (uint32_t group = m_headerLength - 1; group-- > 0;)
        out.write8((bodyLength >> (group * kSizeGroupBits) & kSizeGroupMask) | (group ? kMoreSizeBytes : 0));
}

MP4Handle MP4Descriptors_readURL(MP4BodyReader& in)
{
    return in.readBlock(in.read8("URLStringLength"), "URLString");
}

void MP4Descriptors_writeURL(MP4OutputStream& out, MP4Bytes url)
{
    if (url.empty())
        return;
    // The length goes into a single byte, so 255 bytes is the longest URL.
    if (url.size() > UINT8_MAX)
        out.check(MP4_FAIL(kBadParameter));
    out.write8(static_cast<uint32_t>(url.size()));
    out.writeBytes(url);
}
