/*
 * Codes what atoms have in common: size, type, the UUID if there is one, and version and flags.
 * Reading takes the header already parsed, then runs version, fields and body in file order
 * through one reader.
 */
#include "general/mp4/src/atoms/MP4AtomRecord.h"

#include "general/mp4/src/MP4Failure.h"

namespace {

constexpr uint32_t kVersionShift = 24;
constexpr uint32_t kFlagsMask = 0xFFFFFF;

} // namespace

MP4Status MP4AtomRecord::createFromInputStream(const MP4AtomHeader& header, MP4InputStream& stream)
{
    m_size = header.size;
    // The file's type replaces the constructor's, so an atom read as a default kind is written
    // back under its own type.
    m_type = header.type;
    m_uuid = header.uuid;
    MP4BodyReader in(stream, header.size, header.length);
    codeVersionAndFlags(in);
    codeFields(in);
    readBody(in);
    MP4_TRY(in.status());
    return MP4Status::kOk;
}

void MP4AtomRecord::writeHeader(MP4OutputStream& out)
{
    out.write32(m_size);
    out.write32(m_type);
    if (m_type == kUUIDAtomType)
        out.writeBytes(m_uuid);
    codeVersionAndFlags(out);
}

uint32_t MP4AtomRecord::chooseHeader(uint64_t)
{
    // Writing to a scratch stream measures the header, whatever the body's length.
    MP4OutputStream header;
    writeHeader(header);
    return static_cast<uint32_t>(header.bytesWritten());
}

void MP4FullAtomRecord::codeVersionAndFlags(MP4FieldCoder& io)
{
    // Version 1 with flags 7 packs to 0x01000007.
    uint32_t word = version << kVersionShift | (flags & kFlagsMask);
    io.field32(word);
    version = word >> kVersionShift;
    flags = word & kFlagsMask;
    io.msg("atom version = %u", version);
    io.msg("atom flags = 0x%06x", flags);
}
