/*
 * Reads and writes the commands of an object descriptor stream, sorting the descriptors inside
 * them into lists by tag. Parsing takes the header first, picks a class by its tag and lets that
 * class read its body through the general descriptor parser. Writing puts out one list after the
 * other, so the order between descriptors of different lists is not kept.
 */
#include "general/mp4/src/descriptors/MP4Commands.h"

#include "general/mp4/src/MP4Failure.h"
#include "general/mp4/src/descriptors/MP4Descriptors.h"

namespace {

// The ID fills the upper ten bits of a 16-bit field: 0x0140 holds ID 5. The lower six bits are
// dropped on reading and written as zeros.
constexpr uint32_t kIDShift = 6;

MP4DescriptorPtr createCommand(uint32_t tag)
{
    // Commands number their tags apart from descriptors: 0x01 is an update here but an object
    // descriptor in createDescriptor. The two factories can't be merged.
    switch (tag) {
    case kObjectDescrUpdateTag: return std::make_unique<MP4ObjectDescriptorUpdate>();
    case kES_DescrUpdateTag: return std::make_unique<MP4ESDescriptorUpdate>();
    default: return std::make_unique<MP4DefaultCommand>(tag);
    }
}

} // namespace

void MP4ObjectDescriptorUpdate::addDescriptor(MP4DescriptorPtr descriptor)
{
    // The tag has to be read before the move, which leaves `descriptor` null.
    const bool isObject = descriptor->tag() == kObjectDescrTag || descriptor->tag() == kMP4_OD_Tag;
    (isObject ? objectDescriptors : otherDescriptors).append(std::move(descriptor));
}

void MP4ObjectDescriptorUpdate::readBody(MP4BodyReader& in)
{
    // The descriptor parser gives object descriptors their file tags, 0x11 and 0x10, so these are
    // turned back into 0x01 and 0x02 as each is stored. Without that, writeBody would put file
    // tags into the stream.
    MP4Descriptors_readChildren(in, [this](MP4DescriptorPtr child) {
        if (child->tag() == kMP4_OD_Tag)
            objectDescriptors.append(std::move(child)).setTag(kObjectDescrTag);
        else if (child->tag() == kMP4_IOD_Tag)
            objectDescriptors.append(std::move(child)).setTag(kInitialObjectDescrTag);
        else
            otherDescriptors.append(std::move(child));
    });
}

void MP4ObjectDescriptorUpdate::writeBody(MP4OutputStream& out)
{
    out.write(objectDescriptors);
    out.write(otherDescriptors);
}

void MP4ESDescriptorUpdate::addDescriptor(MP4DescriptorPtr descriptor)
{
    const bool isStream = descriptor->tag() == kES_DescrTag;
    (isStream ? esDescriptors : otherDescriptors).append(std::move(descriptor));
}

void MP4ESDescriptorUpdate::readBody(MP4BodyReader& in)
{
    objectDescriptorID = in.read16("val") >> kIDShift;
    MP4Descriptors_readChildren(in, [this](MP4DescriptorPtr child) { addDescriptor(std::move(child)); });
}

void MP4ESDescriptorUpdate::writeBody(MP4OutputStream& out)
{
    out.write16(objectDescriptorID << kIDShift);
    out.write(esDescriptors);
    out.write(otherDescriptors);
}

MP4Status MP4Commands_parseCommand(MP4InputStream& stream, MP4DescriptorPtr& command)
{
    MP4DescriptorHeader header;
    MP4_TRY(header.read(stream));
    MP4DescriptorPtr created = createCommand(header.tag);
    MP4_TRY(created->createFromInputStream(header, stream, "command"));
    // The caller's pointer is replaced only once the whole command has been read.
    command = std::move(created);
    return MP4Status::kOk;
}
