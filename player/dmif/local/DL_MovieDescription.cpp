/*
 * Checks a parsed movie description and writes its object descriptors in binary form. parse builds
 * the index from track ID to position, which checkStreams and serialize rely on, so it has to run
 * first. serialize combines what the text says of a track with the decoder configuration stored
 * once the track's stream is open; called earlier, it would write a default configuration.
 */
#include "player/dmif/local/DL_MovieDescription.h"

#include "general/os/OS_Debug.h"
#include "player/dmif/local/DL_DescriptorWriter.h"
#include "player/dmif/local/DL_MovieDescriptionParser.h"

#include <algorithm>

namespace {

// Serves ES descriptors and object descriptors alike.
void addIPMPPointers(const std::vector<uint32_t>& ids, OD_IPMPPointerList& owner)
{
    for (const uint32_t id : ids)
        owner.addIPMPPointer(static_cast<uint8_t>(id));
}

OD_ESDescriptor makeESDescriptor(const DL_MovieDescription::Track& track)
{
    OD_ESDescriptor esd;
    esd.ES_ID = static_cast<uint16_t>(track.id);
    if (track.dependsOn != 0)
        esd.dependsOn_ES_ID = static_cast<uint16_t>(track.dependsOn);
    // A clock of 0 or none leaves OCR_ES_Id unset.
    if (track.clockTrack.value_or(0) != 0)
        esd.OCR_ES_Id = static_cast<uint16_t>(*track.clockTrack);
    esd.decoderConfig = track.decoderConfig;
    addIPMPPointers(track.ipmpIds, esd);
    return esd;
}

} // namespace

OS_Status DL_MovieDescription::parse(std::string_view text)
{
    OS_TRY(DL_MovieDescriptionParser(*this).parse(text));
    for (size_t i = 0; i < tracks.size(); ++i) {
        // A second stream of one ES id would never get a channel of its own.
        if (!trackIndex.emplace(tracks[i].id, i).second) {
            OS_LOG_WARNING(nullptr, "two tracks have the id %u", tracks[i].id);
            return kInternalError;
        }
    }
    return kOk;
}

OS_Status DL_MovieDescription::checkStreams(const ObjectDescriptor& od) const
{
    const auto isKnown = [this](uint32_t esId) { return trackIndex.contains(esId); };
    // An empty list passes, so a descriptor that holds only a URL is accepted.
    return std::ranges::all_of(od.esIds, isKnown) ? kOk : kInternalError;
}

OS_Status DL_MovieDescription::serialize(const ObjectDescriptor& od, std::vector<uint8_t>& bytes) const
{
    // Guarantees that trackIndex.at below finds each ID and cannot throw.
    OS_TRY(checkStreams(od));
    OD_ObjectDescriptor descriptor;
    descriptor.objectDescriptorID = static_cast<uint16_t>(od.id);
    if (!od.url.empty())
        descriptor.setURL(od.url);
    for (const uint32_t esId : od.esIds)
        descriptor.addESD(makeESDescriptor(tracks[trackIndex.at(esId)]));
    addIPMPPointers(od.ipmpIds, descriptor);

    DL_DescriptorWriter writer;
    OS_TRY(writer.writeObjectDescriptor(descriptor));
    // The size must fit in two bytes of 7 bits each, so 16383 is the longest that passes.
    if (!OS_ASSERT_TEXT(writer.size() < DL_DescriptorWriter::kTwoByteLimit, "length < (1 << 14)"))
        return kInternalError;
    // Reached only on success, so a failure leaves the caller's bytes as they were. Appending lets
    // a caller collect several descriptors in one buffer.
    bytes.insert(bytes.end(), writer.getBytes().begin(), writer.getBytes().end());
    return kOk;
}
