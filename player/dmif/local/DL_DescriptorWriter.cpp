/*
 * The larger descriptors are built from the inside out: a method fills a writer of its own with
 * the body, then hands those bytes to writeElement(), since the size that precedes a body is known
 * only once the body is complete. writeObjectDescriptor() nests the stream descriptors this way,
 * and each of these nests its decoder configuration. Fields go out in the order of the calls, so
 * moving a line changes the format. DL_MakeDecoderConfig() derives such a configuration from what
 * an opened stream reports.
 */
#include "player/dmif/local/DL_DescriptorWriter.h"

#include "general/util/UT_Text.h"

#include <algorithm>
#include <array>

namespace {

constexpr size_t kMaxURLLength = 255;
constexpr uint32_t kMaxBufferSizeDB = 0xFFFFFF;
constexpr std::array<uint8_t, 1> kPredefinedSLConfigOfFiles = {2};

} // namespace

// The size goes out in groups of seven bits, highest first, and the top bit of each byte says
// whether another follows. With `sizeBytes` 2, a size of 300 becomes 0x82 0x2C: 300 >> 7 is 2, and
// 300 - 256 leaves 44.
void DL_DescriptorWriter::writeHeader(uint8_t tag, int sizeBytes, size_t size)
{
    writeBits(tag, 8);
    for (int following = sizeBytes - 1; following >= 0; --following) {
        writeBit(following > 0);
        writeBits(size >> 7 * following, 7);
    }
}

OS_Status DL_DescriptorWriter::writeObjectDescriptor(const OD_ObjectDescriptor& od)
{
    const auto& url = od.getURL();
    // The length gets only eight bits below. Checking it before anything is written leaves this
    // writer unchanged on failure.
    if (url && url->size() > kMaxURLLength)
        return kInternalError;

    DL_DescriptorWriter body;
    body.writeBits(od.objectDescriptorID, 10);
    body.writeBit(url.has_value());
    body.writeBits(0b11111, 5); // reserved
    if (url) {
        body.writeBits(url->size(), 8);
        body.writeBytes(UT_asBytes(*url));
    }
    for (const OD_ESDescriptor& esd : od.getESDs())
        body.writeESDescriptor(esd);
    body.writeIPMPPointers(od);
    writeElement(OD_DescriptorTag::kObjectDescriptor, 2, body.getBytes());
    return kOk;
}

void DL_DescriptorWriter::writeESDescriptor(const OD_ESDescriptor& esd)
{
    DL_DescriptorWriter body;
    body.writeBits(esd.ES_ID, 16);
    // The flags announce which of the optional IDs follow, so they must agree with the two
    // conditions below.
    body.writeBit(esd.dependsOn_ES_ID.has_value());
    body.writeBit(false); // URL_Flag
    body.writeBit(esd.OCR_ES_Id.has_value());
    body.writeBits(esd.streamPriority, 5);
    if (esd.dependsOn_ES_ID)
        body.writeBits(*esd.dependsOn_ES_ID, 16);
    if (esd.OCR_ES_Id)
        body.writeBits(*esd.OCR_ES_Id, 16);
    body.writeDecoderConfig(esd.decoderConfig);
    body.writeElement(OD_DescriptorTag::kSLConfig, 1, kPredefinedSLConfigOfFiles);
    body.writeIPMPPointers(esd);
    writeElement(OD_DescriptorTag::kESDescriptor, 2, body.getBytes());
}

void DL_DescriptorWriter::writeDecoderConfig(const OD_DecoderConfigDescriptor& config)
{
    DL_DescriptorWriter body;
    body.writeBits(static_cast<uint8_t>(config.objectTypeIndication), 8);
    body.writeBits(static_cast<uint32_t>(config.streamType), 6);
    body.writeBit(config.upStream);
    body.writeBit(true); // reserved
    body.writeBits(config.bufferSizeDB, 24);
    body.writeBits(config.maxBitrate, 32);
    body.writeBits(config.avgBitrate, 32);
    if (!config.decoderSpecificInfo.empty())
        body.writeElement(OD_DescriptorTag::kDecoderSpecificInfo, 2, config.decoderSpecificInfo);
    writeElement(OD_DescriptorTag::kDecoderConfig, 2, body.getBytes());
}

void DL_DescriptorWriter::writeIPMPPointers(const OD_IPMPPointerList& pointers)
{
    // The whole body is the ID byte itself, viewed in place.
    for (const uint8_t& id : pointers.getIPMPPointers())
        writeElement(OD_DescriptorTag::kIPMPDescriptorPointer, 1, {&id, 1});
}

void DL_DescriptorWriter::writeIPMPDescriptor(const OD_IPMPDescriptor& descriptor)
{
    DL_DescriptorWriter body;
    body.writeBits(descriptor.IPMP_DescriptorID, 8);
    body.writeBits(descriptor.IPMPS_Type, 16);
    body.writeBytes(descriptor.data);
    writeElement(OD_DescriptorTag::kIPMPDescriptor, 3, body.getBytes());
}

OD_DecoderConfigDescriptor DL_MakeDecoderConfig(const UT_StreamInfo& stream)
{
    // An image or a text scene asks for a buffer of the file's size, which 24 bits may not hold.
    return {.objectTypeIndication = static_cast<OD_ObjectType>(stream.objectTypeIndication),
            .streamType = static_cast<OD_StreamType>(stream.streamType),
            .bufferSizeDB = std::min(stream.bufferSize, kMaxBufferSizeDB),
            .maxBitrate = stream.maxBitrate,
            .avgBitrate = stream.avgBitrate,
            .decoderSpecificInfo = {stream.decoderSpecificInfo.begin(), stream.decoderSpecificInfo.end()}};
}
