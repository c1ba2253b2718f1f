/*
 * Reads an elementary stream descriptor in either of two syntaxes and writes it in the current
 * one. The body is copied out first, and each attempt parses that copy into fresh fields, which
 * replace the descriptor's own only if the result is consistent. Child descriptors are sorted by
 * tag into single places, which refuse a second one, or into lists. Writing derives the flags from
 * the values and puts the children out in a fixed order.
 */
#include "general/mp4/src/descriptors/MP4ES_Descriptor.h"

#include "general/mp4/src/MP4Failure.h"
#include "general/mp4/src/descriptors/MP4Descriptors.h"

namespace {

constexpr uint32_t kStreamDependenceFlag = 0x80;
constexpr uint32_t kURLFlag = 0x40;
constexpr uint32_t kOCRStreamFlag = 0x20;
constexpr uint32_t kStreamPriorityMask = 0x1F;

// The forms differ in where the OCR stream's ID is: behind the URL in the current one, in the SL
// configuration in the older one.
enum class ParseForm { kCurrent, kPreCorrigendum };

template <class Kind>
MP4Status fillOnce(std::unique_ptr<Kind>& place, MP4DescriptorPtr& descriptor)
{
    // A second descriptor for the same place makes the whole parse fail instead of replacing the
    // first.
    if (place)
        return MP4_FAIL(kInvalidMedia);
    place = MP4_takeAs<Kind>(descriptor);
    return MP4Status::kOk;
}

MP4DescriptorList& listFor(MP4ES_SubDescriptors& parts, uint32_t tag)
{
    // While reading, fileChild takes the IPI pointer for its single place before it gets here, so
    // that case serves only addDescriptor.
    switch (tag) {
    case kIPI_DescrPointerTag: return parts.ipIdentificationDescriptors;
    case kIPMP_DescrPointerTag: return parts.ipmpDescriptorPointers;
    case kLanguageDescrTag: return parts.languageDescriptors;
    default: return parts.otherDescriptors;
    }
}

MP4Status fileChild(MP4ES_DescriptorFields& fields, MP4DescriptorPtr child)
{
    MP4ES_SubDescriptors& parts = *fields.subDescriptors;
    const uint32_t tag = child->tag();
    switch (tag) {
    case kDecoderConfigDescrTag: return fillOnce(parts.decoderConfig, child);
    case kIPI_DescrPointerTag: return fillOnce(parts.ipiDescriptorPointer, child);
    case kQoS_DescrTag: return fillOnce(parts.qosDescriptor, child);
    case kSLConfigDescrTag:
        if (fields.slConfig)
            return MP4_FAIL(kInvalidMedia);
        // The SL configuration is kept by value, so it is copied out of the descriptor, which is
        // then discarded.
        fields.slConfig = *MP4_takeAs<MP4SLConfigDescriptor>(child);
        break;
    case kContentIdentDescrTag:
    case kSupplContentIdentDescrTag: parts.ipIdentificationDescriptors.append(std::move(child)); break;
    default: listFor(parts, tag).append(std::move(child)); break;
    }
    return MP4Status::kOk;
}

void readLeadingFields(MP4BodyReader& in, ParseForm form, MP4ES_DescriptorFields& fields)
{
    fields.ESID = in.read16("ESID");
    const uint32_t flags = in.read8();
    // Priority is the low five bits and the flags are the top three: 0x25 means priority 5 with an
    // OCR stream, no dependence and no URL.
    fields.streamPriority = flags & kStreamPriorityMask;
    in.msg("streamDependenceFlag = %d", (flags & kStreamDependenceFlag) != 0);
    in.msg("urlflag = %d", (flags & kURLFlag) != 0);
    in.msg("streamPriority = %u", fields.streamPriority);
    in.msg("OCRStreamFlag = %d", (flags & kOCRStreamFlag) != 0);
    if (flags & kStreamDependenceFlag)
        fields.dependsOnES = in.read16("dependsOnES");
    if (flags & kURLFlag)
        fields.URLString = MP4Descriptors_readURL(in);
    // The older form must leave these two bytes unread even when the flag is set, as they already
    // belong to the first child.
    if (form == ParseForm::kCurrent && (flags & kOCRStreamFlag))
        fields.OCRESID = in.read16("OCRESID");
}

/// Reads a copy of the body in one syntax; `result` changes only if that gives a consistent descriptor.
MP4Status tryForm(ParseForm form, MP4Bytes body, const MP4InputStream& outer, MP4ES_DescriptorFields& result)
{
    MP4MemoryInputStream stream(body);
    stream.debug = outer.debug;
    // Passing on the nesting counts keeps the depth limit in force inside the copy; a fresh stream
    // would start again from its own count.
    stream.nesting = outer.nesting;
    MP4BodyReader in(stream, stream.available(), 0);

    MP4ES_DescriptorFields fields;
    readLeadingFields(in, form, fields);
    MP4Descriptors_readChildren(
        in, [&](MP4DescriptorPtr child) { in.check(fileChild(fields, std::move(child))); });
    MP4_TRY(in.status());
    // These tests tell the forms apart. If an older body has the OCR flag set and its children
    // start with 0x04 0x11, the current form takes 0x0411 as the OCR ID and then looks for a child
    // in the middle of the decoder configuration.
    if (!in.isExactlyRead() || !fields.subDescriptors->decoderConfig || !fields.slConfig)
        return MP4Status::kBadData;
    if (form == ParseForm::kPreCorrigendum)
        fields.OCRESID = fields.slConfig->OCRESID_forPreCOR1Compatibility;
    result = std::move(fields);
    return MP4Status::kOk;
}

} // namespace

void MP4ES_Descriptor::addDescriptor(MP4DescriptorPtr descriptor)
{
    // The list is chosen in a statement of its own because the move empties `descriptor`. Only
    // lists are used here: even a decoder configuration would go to otherDescriptors, not to its
    // single place.
    MP4DescriptorList& list = listFor(*subDescriptors, descriptor->tag());
    list.append(std::move(descriptor));
}

void MP4ES_Descriptor::readBody(MP4BodyReader& in)
{
    // Taking the whole body at once lets both attempts start from the same byte and leaves the
    // outer reader at the body's end either way.
    const MP4Handle body = in.readBlock(in.remainder(), "");
    // The current form goes first, and its failure is not reported to the reader. Only when the
    // older form fails too does the descriptor fail, with that second status.
    if (in.ok() && tryForm(ParseForm::kCurrent, body, in.stream(), *this) != MP4Status::kOk)
        in.check(tryForm(ParseForm::kPreCorrigendum, body, in.stream(), *this));
}

void MP4ES_Descriptor::writeBody(MP4OutputStream& out)
{
    out.write16(ESID);
    // A zero ID or an empty URL counts as absent, so its flag is clear and the field is left out.
    // The priority is not masked and must stay below 32, or it would run into the flag bits.
    out.write8(streamPriority | (OCRESID ? kOCRStreamFlag : 0) | (URLString.empty() ? 0 : kURLFlag)
               | (dependsOnES ? kStreamDependenceFlag : 0));
    if (dependsOnES)
        out.write16(dependsOnES);
    MP4Descriptors_writeURL(out, URLString);
    if (OCRESID)
        out.write16(OCRESID);

    // The children's order is set here, not by the order in which they were read.
    const MP4ES_SubDescriptors& parts = *subDescriptors;
    out.write(parts.decoderConfig.get());
    out.write(slConfig ? &*slConfig : nullptr);
    out.write(parts.ipiDescriptorPointer.get());
    out.write(parts.ipIdentificationDescriptors);
    out.write(parts.ipmpDescriptorPointers);
    out.write(parts.languageDescriptors);
    out.write(parts.qosDescriptor.get());
    out.write(parts.otherDescriptors);
}
