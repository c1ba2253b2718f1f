/*
 * Reads and writes the bodies of the two kinds of object descriptor. Both begin with a 16-bit word
 * that packs the ID above the flags, and a set URL flag announces a URL string. What follows is a
 * run of child descriptors, which reading sorts by tag into separate lists. Writing gives those
 * lists one after the other, so children can come out in another order than they were read.
 */
#include "general/mp4/src/descriptors/MP4ObjectDescriptor.h"

#include "general/mp4/src/descriptors/MP4Descriptors.h"

#include <array>
#include <utility>

namespace {

// The ID sits above six low bits: an ID of 5 with a URL and all reserved bits set gives 5 << 6 |
// 0x20 | 0x1F = 0x17F.
constexpr uint32_t kIDShift = 6;
constexpr uint32_t kURLFlag = 0x20;
constexpr uint32_t kInlineProfileFlag = 0x10;
constexpr uint32_t kObjectReservedBits = 0x1F;
// One bit fewer than in the ordinary descriptor, because the initial one uses 0x10 as its inline
// profile flag.
constexpr uint32_t kInitialReservedBits = 0x0F;

// The order is that of the bytes in the body; reading and writing both walk this table, so they
// cannot drift apart.
constexpr std::array<std::pair<uint8_t MP4ProfileLevels::*, const char*>, 5> kProfileFields{{
    {&MP4ProfileLevels::objectDescriptor, "OD_profileAndLevel"},
    {&MP4ProfileLevels::scene, "scene_profileAndLevel"},
    {&MP4ProfileLevels::audio, "audio_profileAndLevel"},
    {&MP4ProfileLevels::visual, "visual_profileAndLevel"},
    {&MP4ProfileLevels::graphics, "graphics_profileAndLevel"},
}};

} // namespace

template <class Reference>
void MP4ObjectDescriptorBase<Reference>::addDescriptor(MP4DescriptorPtr descriptor)
{
    // The branches below still use `descriptor`, so they rely on it being left in place when the
    // type does not match.
    if (auto reference = MP4_takeAs<Reference>(descriptor))
        trackReferences.append(std::move(reference));
    else if (descriptor->tag() == kES_DescrTag)
        esDescriptors.append(std::move(descriptor));
    else if (descriptor->tag() == kIPMP_DescrPointerTag)
        ipmpDescriptorPointers.append(std::move(descriptor));
    else
        otherDescriptors.append(std::move(descriptor));
}

template <class Reference>
uint32_t MP4ObjectDescriptorBase<Reference>::readLeadingWord(MP4BodyReader& in)
{
    const uint32_t word = in.read16();
    objectDescriptorID = word >> kIDShift;
    in.msg("objectDescriptorID = %u", objectDescriptorID);
    in.msg("urlflag = %d", (word & kURLFlag) != 0);
    return word;
}

template <class Reference>
void MP4ObjectDescriptorBase<Reference>::readChildren(MP4BodyReader& in)
{
    // OCI tags are picked out here because addDescriptor has no branch for them.
    MP4Descriptors_readChildren(in, [this](MP4DescriptorPtr child) {
        if (child->tag() >= kFirstOCIDescrTag && child->tag() <= kLastOCIDescrTag)
            ociDescriptors.append(std::move(child));
        else
            addDescriptor(std::move(child));
    });
}

template <class Reference>
void MP4ObjectDescriptorBase<Reference>::writeLeadingWordAndURL(MP4OutputStream& out, uint32_t lowBits) const
{
    // The flag is derived from the string, so the two cannot disagree. The ID has ten bits and
    // must stay below 1024.
    out.write16(objectDescriptorID << kIDShift | (URLString.empty() ? 0 : kURLFlag) | lowBits);
    MP4Descriptors_writeURL(out, URLString);
}

// The member templates are defined only in this file and the header declares these instances
// extern, so another kind of reference needs its own line here.
template class MP4ObjectDescriptorBase<MP4ES_ID_IncDescriptor>;
template class MP4ObjectDescriptorBase<MP4ES_ID_RefDescriptor>;

void MP4ObjectDescriptor::readBody(MP4BodyReader& in)
{
    if (readLeadingWord(in) & kURLFlag)
        URLString = MP4Descriptors_readURL(in);
    readChildren(in);
}

void MP4ObjectDescriptor::writeBody(MP4OutputStream& out)
{
    writeLeadingWordAndURL(out, kObjectReservedBits);
    out.write(esDescriptors);
    out.write(ociDescriptors);
    out.write(ipmpDescriptorPointers);
    out.write(otherDescriptors);
}

// Clears only the lists; the ID, the URL, the inline flag and the profile levels stay.
void MP4InitialObjectDescriptor::removeAllDescriptors()
{
    esDescriptors.clear();
    trackReferences.clear();
    ociDescriptors.clear();
    ipmpDescriptorPointers.clear();
    otherDescriptors.clear();
}

void MP4InitialObjectDescriptor::readBody(MP4BodyReader& in)
{
    const uint32_t word = readLeadingWord(in);
    inlineProfileFlag = (word & kInlineProfileFlag) != 0;
    in.msg("inlineProfileFlag = %d", inlineProfileFlag);
    // The URL takes the place of the five profile bytes, so with a URL `profileLevels` keeps the
    // values it had.
    if (word & kURLFlag) {
        URLString = MP4Descriptors_readURL(in);
    } else {
        for (const auto& [field, name] : kProfileFields)
            profileLevels.*field = static_cast<uint8_t>(in.read8(name));
    }
    readChildren(in);
}

// A template because `streams` is either the typed list of track references or a plain descriptor
// list. With a URL, `streams` is left out, and of the lists only `otherDescriptors` is written.
template <class List>
void MP4InitialObjectDescriptor::writeListing(MP4OutputStream& out, const List& streams) const
{
    writeLeadingWordAndURL(out, (inlineProfileFlag ? kInlineProfileFlag : 0) | kInitialReservedBits);
    if (URLString.empty()) {
        for (const auto& [field, name] : kProfileFields)
            out.write8(profileLevels.*field);
        out.write(esDescriptors);
        out.write(streams);
        out.write(ociDescriptors);
        out.write(ipmpDescriptorPointers);
    }
    out.write(otherDescriptors);
}

void MP4InitialObjectDescriptor::writeBody(MP4OutputStream& out)
{
    writeListing(out, trackReferences);
}

void MP4InitialObjectDescriptor::writeWithStreams(MP4OutputStream& out,
                                                  const MP4DescriptorList& streams) const
{
    writeListing(out, streams);
}
