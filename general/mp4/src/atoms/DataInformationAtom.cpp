/*
 * Codes URL and URN data entries and tracks where an entry's next sample bytes go. An entry with
 * media data in memory passes bytes on to it and takes its offset from there; one without only
 * advances a counter. Self-contained entries write no name or location.
 */
#include "general/mp4/src/atoms/DataInformationAtom.h"

#include "general/mp4/src/atoms/MediaDataAtom.h"
#include "general/os/OS_Debug.h"

#include <algorithm>

namespace {

constexpr size_t kLongestDumpedLocation = 199;

} // namespace

uint32_t DataEntryAtom::getDataOffset() const
{
    return mediaData ? static_cast<uint32_t>(mediaData->dataSize()) : m_externalBytes;
}

MP4Status DataEntryAtom::addSamples(MP4Bytes data)
{
    if (mediaData)
        return mediaData->addData(data);
    m_externalBytes += static_cast<uint32_t>(data.size());
    return MP4Status::kOk;
}

MP4Status DataEntryAtom::addSampleReferences() const
{
    return mediaData ? MP4_FAIL(kBadParameter) : MP4Status::kOk;
}

void DataEntryURLAtom::readBody(MP4BodyReader& in)
{
    if (in.remainder() == 0)
        return;
    in.rest(location, "location");
    if (location.size() <= kLongestDumpedLocation)
        in.msg("URL location is \"%.*s\"", OS_VIEW_ARGS(MP4_textOf(location)));
}

void DataEntryURLAtom::writeBody(MP4OutputStream& out)
{
    if (!isSelfContained() && !location.empty())
        out.writeText(MP4_textOf(location));
}

void DataEntryURNAtom::readBody(MP4BodyReader& in)
{
    if (in.remainder() == 0)
        return;
    in.rest(nameURN, "nameURN");
    const auto endOfName = std::ranges::find(nameURN, 0);
    if (endOfName != nameURN.end()) {
        // The name ends at its first zero byte and keeps it: "urn:a", zero, "b" leaves "b" as
        // location. The location must be copied before the erase removes those bytes.
        location.assign(endOfName + 1, nameURN.end());
        nameURN.erase(endOfName + 1, nameURN.end());
    } else if (in.ok()) {
        in.check(MP4_FAIL(kBadData));
    }
}

void DataEntryURNAtom::writeBody(MP4OutputStream& out)
{
    if (isSelfContained())
        return;
    out.writeText(MP4_textOf(nameURN));
    out.writeText(MP4_textOf(location));
}
