/*
 * Compares ES descriptors field by field and edits their lists of IPMP pointers. equals checks
 * identity, dependencies, URL, pointers and decoder configuration, and leaves the SL configuration
 * to equalsSL, which skips fields that do not apply.
 */
#include "player/media/od/OD_ESDescriptor.h"

#include <algorithm>
#include <tuple>

namespace {

// The tuple holds references into `sl`, so it may be used just while `sl` lives. A new layout
// field must be added here to take part in the comparison.
auto layoutOf(const OD_SLConfigDescriptor& sl)
{
    return std::tie(sl.useAccessUnitStartFlag, sl.useAccessUnitEndFlag, sl.useRandomAccessPointFlag,
                    sl.hasRandomAccessUnitsOnlyFlag, sl.usePaddingFlag, sl.useTimeStampsFlag, sl.useIdleFlag,
                    sl.durationFlag, sl.timeStampResolution, sl.OCRResolution, sl.timeStampLength,
                    sl.OCRLength, sl.AU_Length, sl.instantBitrateLength, sl.degradationPriorityLength,
                    sl.AU_seqNumLength, sl.packetSeqNumLength);
}

auto durationsOf(const OD_SLConfigDescriptor& sl)
{
    return std::tie(sl.timeScale, sl.accessUnitDuration, sl.compositionUnitDuration);
}

auto startTimesOf(const OD_SLConfigDescriptor& sl)
{
    return std::tie(sl.startDecodingTimeStamp, sl.startCompositionTimeStamp);
}

/// Compares the fields that a bitstream would carry for the descriptor.
bool equalsSL(const OD_SLConfigDescriptor& one, const OD_SLConfigDescriptor& other)
{
    // Two configurations that both have predefined 2 skip the layout check, but their durations or
    // start times can still tell them apart.
    return one.predefined == other.predefined && (one.predefined != 0 || layoutOf(one) == layoutOf(other))
           && (!one.durationFlag || durationsOf(one) == durationsOf(other))
           && (one.useTimeStampsFlag || startTimesOf(one) == startTimesOf(other));
}

} // namespace

bool OD_IPMPPointerList::removeIPMPPointer(uint8_t id)
{
    const auto found = std::ranges::find(m_ids, id);
    if (found == m_ids.end())
        return false;
    // One entry goes, even if the id occurs again: removing 5 from 5, 7, 5 leaves 7, 5.
    m_ids.erase(found);
    return true;
}

bool OD_ESDescriptor::equals(const OD_ESDescriptor& other) const
{
    return ES_ID == other.ES_ID && streamPriority == other.streamPriority
           && dependsOn_ES_ID == other.dependsOn_ES_ID && OCR_ES_Id == other.OCR_ES_Id && URL == other.URL
           && m_ids == other.m_ids && decoderConfig.equals(other.decoderConfig)
           && equalsSL(slConfig, other.slConfig);
}
