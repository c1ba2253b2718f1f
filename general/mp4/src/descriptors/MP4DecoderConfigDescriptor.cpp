/*
 * Converts a decoder configuration between its packed fields and MP4DecoderInformation, with an
 * optional decoder specific descriptor behind them. Reading and writing must agree on the field
 * order and bit layout. The payload getter goes through the serialized form to get the child's
 * body without its header.
 */
#include "general/mp4/src/descriptors/MP4DecoderConfigDescriptor.h"

#include "general/mp4/src/MP4Failure.h"
#include "general/mp4/src/descriptors/MP4Descriptors.h"

namespace {

constexpr uint32_t kStreamTypeShift = 2;
constexpr uint32_t kUpstreamBit = 0x02;
constexpr uint32_t kReservedBit = 0x01;

} // namespace

void MP4DecoderConfigDescriptor::readBody(MP4BodyReader& in)
{
    information.objectTypeIndication = in.read8("objectTypeIndication");
    // One byte holds the stream type in its upper six bits, then the upstream bit and a reserved
    // bit. 0x15 means stream type 5, not upstream, reserved bit set.
    const uint32_t bits = in.read8();
    information.upstream = bits & kUpstreamBit;
    information.streamType = bits >> kStreamTypeShift;
    in.msg("upstream = %u", information.upstream);
    in.msg("streamType = %u", information.streamType);
    in.msg("reserved = %u", bits & kReservedBit);
    // The 24-bit size is read as its upper 16 bits and then its lower 8: 0x0018 and 0x00 give
    // 6144.
    information.bufferSizeDB = in.read16() << 8;
    information.bufferSizeDB |= in.read8();
    in.msg("bufferSizeDB = %u", information.bufferSizeDB);
    information.maxBitrate = in.read32("maxBitrate");
    information.avgBitrate = in.read32("avgBitrate");

    if (!in.hasMore()) {
        in.msg("(no decoder specific info)");
    } else if (MP4DescriptorPtr child = MP4Descriptors_readChild(in)) {
        // At most one child is read. One with another tag is dropped with a note and does not fail
        // the descriptor, so it is not written back either.
        if (child->tag() == kDecSpecificInfoTag)
            decoderSpecificInfo = std::move(child);
        else
            in.msg("note: got bogus decoderspecific info");
    }
}

void MP4DecoderConfigDescriptor::writeBody(MP4OutputStream& out)
{
    out.write8(information.objectTypeIndication);
    out.write8(information.streamType << kStreamTypeShift | (information.upstream ? kUpstreamBit : 0)
               | kReservedBit);
    out.writeNumber(3, information.bufferSizeDB);
    out.write32(information.maxBitrate);
    out.write32(information.avgBitrate);
    out.write(decoderSpecificInfo.get());
}

MP4Status MP4DecoderConfigDescriptor::getDecoderSpecificPayload(MP4Handle& payload) const
{
    // The header's length varies with the body's size, so the serialized header is parsed again to
    // learn how many bytes to cut off the front.
    MP4_TRY(decoderSpecificInfo->serializeInto(payload));
    MP4MemoryInputStream stream(payload);
    MP4DescriptorHeader header;
    MP4_TRY(header.read(stream));
    payload.erase(payload.begin(), payload.begin() + header.length);
    return MP4Status::kOk;
}
