/*
 * Keeps the parsing of nested, length-prefixed elements within their bounds. All elements share
 * one reader and differ in the bit position where they end: enclose sets the outermost end from a
 * byte length, and openBody reads a size and sets an inner end that may not pass its parent's. The
 * contents are then read, or passed over with skip, and finish checks for an overrun and moves the
 * reader to the element's end.
 */
#include "player/media/od/OD_Element.h"

#include "general/os/OS_Debug.h"

#include <algorithm>
#include <cinttypes>

namespace {

/// The expandable size of ISO/IEC 14496-1: seven bits a byte, for as long as the top bit asks for more.
uint32_t readSize(UT_BitReader& reader)
{
    constexpr int kMaxSizeBytes = 5;
    uint32_t size = 0;
    bool nextByte = true;
    for (int i = 0; i < kMaxSizeBytes && nextByte; ++i) {
        nextByte = reader.readTracedBool("nextByte");
        // Earlier bytes are the more significant: 0x81 0x00 gives 1, then 1 << 7 | 0, which is
        // 128.
        size = size << 7 | reader.readTraced("sizeOfInstance", 7);
    }
    return size;
}

} // namespace

std::optional<OD_Element> OD_Element::enclose(UT_BitReader& reader, uint64_t length)
{
    // `length` is in bytes. Dividing the bits left, rather than multiplying the length, keeps a
    // huge length from overflowing before it is rejected.
    if (reader.isAtEnd() || length > reader.getBitsLeft() / 8)
        return std::nullopt;
    return OD_Element(reader, reader.getPosition() + length * 8, 0);
}

uint64_t OD_Element::getBitsLeft() const
{
    // Gives 0 instead of wrapping round when the reader has already passed the end.
    return m_end - std::min(m_end, m_reader->getPosition());
}

std::optional<OD_Element> OD_Element::openBody(uint8_t tag)
{
    const uint64_t size = readSize(*m_reader);
    // Counted from behind the size field, which is not part of the size. The 64-bit type keeps the
    // multiplication from overflowing.
    const uint64_t end = m_reader->getPosition() + size * 8;
    if (m_reader->isAtEnd() || end > m_end)
        return std::nullopt;
    return OD_Element(*m_reader, end, tag);
}

std::vector<uint8_t> OD_Element::readRest(const char* name)
{
    // Takes whole bytes: with 20 bits left it reads two and leaves 4 bits for finish. A null name
    // reads them without a trace.
    std::vector<uint8_t> bytes(getBitsLeft() / 8);
    for (uint8_t& byte : bytes)
        byte = name ? m_reader->readTraced8(name, 8) : m_reader->readBits8(8);
    return bytes;
}

OS_Status OD_Element::skip()
{
    // The tag is shown as a signed number, so 0xFF appears as -1.
    OS_LOG_WARNING(nullptr, "Skipping class %d", static_cast<int8_t>(m_tag));
    m_reader->skipBits(getBitsLeft());
    return kOk;
}

OS_Status OD_Element::finish()
{
    // Reading too far is an error, while stopping short is tolerated: the rest is skipped so that
    // the next element starts in the right place.
    if (m_reader->isAtEnd() || m_reader->getPosition() > m_end)
        return kODDecoderError;
    if (const uint64_t left = getBitsLeft(); left > 0) {
        OS_LOG_WARNING(nullptr, "Skipping last %" PRIu64 " bits", left);
        m_reader->skipBits(left);
    }
    return kOk;
}

const char* OD_Element::nameOf(OD_CommandTag tag)
{
    switch (tag) {
    case OD_CommandTag::kODUpdate: return "ObjectDescrUpdateTag";
    case OD_CommandTag::kODRemove: return "ObjectDescrRemoveTag";
    case OD_CommandTag::kESDUpdate: return "ES_DescrUpdateTag";
    case OD_CommandTag::kESDRemove: return "ES_DescrRemoveTag";
    case OD_CommandTag::kIPMPDescrUpdate: return "IPMP_DescrUpdateTag";
    case OD_CommandTag::kIPMPDescrRemove: return "IPMP_DescrRemoveTag";
    }
    // Reached for a value outside the enumerators, so callers must be ready for null.
    return nullptr;
}

const char* OD_Element::nameOf(OD_DescriptorTag tag)
{
    switch (tag) {
    case OD_DescriptorTag::kObjectDescriptor: return "ObjectDescrTag";
    case OD_DescriptorTag::kInitialObjectDescriptor: return "InitialObjectDescrTag";
    case OD_DescriptorTag::kESDescriptor: return "ES_DescrTag";
    case OD_DescriptorTag::kDecoderConfig: return "DecoderConfigDescrTag";
    case OD_DescriptorTag::kDecoderSpecificInfo: return "DecSpecificInfoTag";
    case OD_DescriptorTag::kSLConfig: return "SLConfigDescrTag";
    case OD_DescriptorTag::kIPMPDescriptorPointer: return "IPMPDescrPointerTag";
    case OD_DescriptorTag::kIPMPDescriptor: return "IPMPDescrTag";
    }
    return nullptr;
}
