/*
 * Generates an object-descriptor stream from a movie description instead of reading it from a
 * file. The first nextAccessUnit call builds the single unit, with an optional IPMP update
 * followed by the object descriptors; the next one reports the end of the stream. seek rewinds by
 * clearing m_delivered, and the bytes are kept, so the data files are not read again.
 */
#include "player/dmif/local/DL_ODInputStream.h"

#include "general/os/OS_Debug.h"
#include "player/dmif/DL_Source.h"
#include "player/dmif/local/DL_DescriptorWriter.h"

namespace {

OS_Status writeIPMPDescriptor(const DL_MovieDescription::IPMPDescriptor& record, DL_DescriptorWriter& out)
{
    std::string data;
    // A record that names no file gets a descriptor without data.
    if (!record.dataFile.empty())
        OS_TRY(DL_Source{record.dataFile}.readAll(data));

    constexpr size_t kOverhead = 7; // tag, size, ID and type
    // The size must fit in three bytes of 7 bits each, which leaves at most 2097144 bytes for the
    // data.
    if (!OS_ASSERT_TEXT(kOverhead + data.size() < DL_DescriptorWriter::kThreeByteLimit, "length < (1 << 21)"))
        return kInternalError;
    out.writeIPMPDescriptor(
        {static_cast<uint8_t>(record.id), static_cast<uint16_t>(record.type), {data.begin(), data.end()}});
    return kOk;
}

OS_Status writeIPMPUpdate(const DL_MovieDescription::Track& track, DL_DescriptorWriter& out)
{
    // Collected in a writer of their own, since the total must be checked before it is written
    // into the command that encloses them.
    DL_DescriptorWriter descriptors;
    for (const auto& record : track.ipmpDescriptors)
        OS_TRY(writeIPMPDescriptor(record, descriptors));
    if (!OS_ASSERT_TEXT(descriptors.size() < DL_DescriptorWriter::kThreeByteLimit, "totalIPMPD < (1 << 21)"))
        return kInternalError;
    out.writeElement(OD_CommandTag::kIPMPDescrUpdate, 3, descriptors.getBytes());
    return kOk;
}

} // namespace

OS_Status DL_ODInputStream::open(UT_StreamInfo& info)
{
    info = {.timeScale = 1000,
            .objectTypeIndication = static_cast<uint32_t>(OD_ObjectType::kUnspecified),
            .streamType = static_cast<uint32_t>(OD_StreamType::kObjectDescriptor),
            .bufferSize = 1024,
            .maxBitrate = 8192};
    return kOk;
}

OS_Status DL_ODInputStream::nextAccessUnit(UT_StreamUnit& unit)
{
    if (m_delivered)
        return kEndOfStream;
    // If building fails, m_unit stays empty and m_delivered stays false, so a later call tries
    // again.
    if (m_unit.empty())
        OS_TRY(buildUnit());
    unit = {.randomAccess = true, .data = m_unit};
    m_delivered = true;
    return kOk;
}

OS_Status DL_ODInputStream::buildUnit()
{
    std::vector<uint8_t> descriptors;
    for (const auto& od : m_track.objectDescriptors) {
        // serialize appends, so the check below covers the sum of the descriptors so far and not
        // just this one.
        OS_TRY(m_description->serialize(od, descriptors));
        if (!OS_ASSERT_TEXT(descriptors.size() < DL_DescriptorWriter::kTwoByteLimit, "totalOD < (1 << 14)"))
            return kInternalError;
    }

    DL_DescriptorWriter commands;
    // Put ahead of the object descriptors, and left out when the track has no IPMP descriptors.
    if (!m_track.ipmpDescriptors.empty())
        OS_TRY(writeIPMPUpdate(m_track, commands));
    commands.writeElement(OD_CommandTag::kODUpdate, 2, descriptors);
    m_unit = commands.getBytes();
    return kOk;
}

OS_Status DL_ODInputStream::seek(uint64_t, uint64_t& actualTime)
{
    // Whatever time is asked for, the stream restarts at 0, where its only unit lies.
    m_delivered = false;
    actualTime = 0;
    return kOk;
}

OS_Status DL_ODInputStream::nextTimeStamp(int64_t& time)
{
    time = kUnknownTime;
    return kOk;
}
