/*
 * Turns the next bytes of a stream into a descriptor object of the class that its tag calls for.
 * Descriptors that contain others come back here through MP4Descriptors_readChild, so parsing is
 * recursive and its depth is held in the stream's nesting count. A child's size is reported to the
 * reader of the enclosing body, which thus knows when that body ends.
 */
#include "general/mp4/src/descriptors/MP4Descriptors.h"

#include "general/mp4/src/MP4Failure.h"
#include "general/mp4/src/descriptors/MP4ES_Descriptor.h"
#include "general/mp4/src/descriptors/MP4ObjectDescriptor.h"

namespace {

/// Real descriptors nest four deep. The limit is tight because each ES descriptor may be parsed twice.
constexpr uint32_t kMaxDescriptorDepth = 8;

MP4DescriptorPtr createDescriptor(uint32_t tag)
{
    switch (tag) {
    // The tag that was read is not passed on, so both tags of a pair end up with the one that the
    // class sets.
    case kObjectDescrTag:
    case kMP4_OD_Tag: return std::make_unique<MP4ObjectDescriptor>();
    case kInitialObjectDescrTag:
    case kMP4_IOD_Tag: return std::make_unique<MP4InitialObjectDescriptor>();
    case kES_DescrTag: return std::make_unique<MP4ES_Descriptor>();
    case kDecoderConfigDescrTag: return std::make_unique<MP4DecoderConfigDescriptor>();
    case kSLConfigDescrTag: return std::make_unique<MP4SLConfigDescriptor>();
    case kES_ID_IncTag: return std::make_unique<MP4ES_ID_IncDescriptor>();
    case kES_ID_RefTag: return std::make_unique<MP4ES_ID_RefDescriptor>();
    default: return std::make_unique<MP4DefaultDescriptor>(tag);
    }
}

} // namespace

MP4Status MP4Descriptors_parseDescriptor(MP4InputStream& stream, MP4DescriptorPtr& descriptor)
{
    MP4NestingScope scope(stream, stream.nesting.descriptors);
    // Tested after the scope is opened: a count of 8 still passes, 9 gives kBadData.
    if (stream.nesting.descriptors > kMaxDescriptorDepth)
        return MP4_FAIL(kBadData);
    MP4DescriptorHeader header;
    MP4_TRY(header.read(stream));
    MP4DescriptorPtr created = createDescriptor(header.tag);
    MP4_TRY(created->createFromInputStream(header, stream, "descriptor"));
    // Reached only when header and body were read, so a failure leaves the caller's pointer alone.
    descriptor = std::move(created);
    scope.succeed();
    return MP4Status::kOk;
}

MP4DescriptorPtr MP4Descriptors_readChild(MP4BodyReader& in)
{
    MP4DescriptorPtr child;
    // Once the reader has failed nothing more is parsed. The size counted covers the child's
    // header as well as its body.
    if (in.ok() && in.check(MP4Descriptors_parseDescriptor(in.stream(), child)))
        in.countChild(child->size());
    return child;
}
