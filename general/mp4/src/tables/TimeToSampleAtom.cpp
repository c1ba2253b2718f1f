#include "general/mp4/src/tables/TimeToSampleAtom.h"

#include "general/mp4/src/MP4Failure.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array kDurationNames{"count", "duration"};
constexpr std::array kOffsetNames{"count", "decodingOffset"};

bool isTimeStampForm(MP4Words durations)
{
    return durations.size() == 3 && durations[0] == 0;
}

} // namespace

void MP4SampleRunAtom::reindexFrom(size_t run)
{
    m_index.truncate(run);
    for (const MP4SampleRun& entry : entries().subspan(run))
        m_index.append(entry.count);
}

void MP4SampleRunAtom::appendValue(uint32_t value, uint32_t count)
{
    if (!m_entries.empty() && m_entries.back().value == value) {
        m_entries.back().count += count;
        reindexFrom(m_entries.size() - 1);
    } else if (count != 0) {
        append({count, value});
    }
}

MP4Status MP4SampleRunAtom::appendValues(MP4Words values, uint32_t count)
{
    if (values.size() == 1) {
        appendValue(values.front(), count);
        return MP4Status::kOk;
    }
    if (values.empty() || values.size() < count)
        return MP4_FAIL(kBadParameter);
    for (const uint32_t value : values.first(count))
        appendValue(value, 1);
    return MP4Status::kOk;
}

TimeToSampleAtom::TimeToSampleAtom() : MP4SampleRunAtom(MP4FourCC("stts"), "time to sample", kDurationNames)
{}

void TimeToSampleAtom::reindexFrom(size_t run)
{
    MP4SampleRunAtom::reindexFrom(run);
    m_endTimes.resize(m_entries.size());
    for (; run < m_entries.size(); ++run) {
        const uint64_t count = m_index.samplesBefore(run + 1) - m_index.samplesBefore(run);
        m_endTimes[run] = startOf(run) + count * m_entries[run].value;
    }
}

MP4SampleTimes TimeToSampleAtom::getSampleTime(uint32_t sampleNumber) const
{
    const std::optional<size_t> run = m_index.find(sampleNumber);
    if (!run)
        return {};
    const uint32_t duration = m_entries[*run].value;
    const uint64_t earlierInRun = sampleNumber - 1 - m_index.samplesBefore(*run);
    return {.decodingTime = startOf(*run) + earlierInRun * duration, .duration = duration};
}

uint32_t TimeToSampleAtom::countSamplesStartingBefore(uint64_t time) const
{
    const auto run = static_cast<size_t>(std::ranges::lower_bound(m_endTimes, time) - m_endTimes.begin());
    if (time == 0 || run == m_endTimes.size())
        return m_index.samplesBefore(run);
    // The run starts before the time and ends at or after it, so its duration is not 0.
    return m_index.samplesBefore(run)
           + static_cast<uint32_t>((time - startOf(run) - 1) / m_entries[run].value) + 1;
}

TimeToSampleAtom::Location TimeToSampleAtom::locateTime(uint64_t time) const
{
    if (m_index.sampleCount() == 0)
        return {};
    const uint32_t before = countSamplesStartingBefore(time);
    const MP4SampleTimes previous = getSampleTime(before);
    const uint64_t previousEnd = previous.decodingTime + previous.duration;

    Location location{.sampleNumber = before + 1, .duration = previous.duration};
    if (before != 0)
        location.prior = previous.decodingTime;
    if (time < previousEnd) {
        location.sampleNumber = before;
        location.next = previousEnd;
    } else if (time == previousEnd) {
        location.exact = time;
        if (before < m_index.sampleCount()) {
            location.duration = getSampleTime(before + 1).duration;
            location.next = time + location.duration;
        }
    }
    return location;
}

MP4Status TimeToSampleAtom::addSamples(uint32_t count, MP4Words durations)
{
    if (!isTimeStampForm(durations))
        return appendValues(durations, count);
    addStampedSamples(count, durations[1], durations[2]);
    return MP4Status::kOk;
}

void TimeToSampleAtom::addStampedSamples(uint32_t count, uint32_t timeStamp, uint32_t duration)
{
    if (!m_entries.empty()) {
        // Only now is it known how long the sample before really lasts.
        const uint32_t elapsed = timeStamp - m_lastTimeStamp;
        MP4SampleRun& last = m_entries.back();
        if (last.count <= 1) {
            last.value = elapsed;
            reindexFrom(m_entries.size() - 1);
        } else if (last.value != elapsed) {
            --last.count;
            append({1, elapsed});
        }
        if (duration == 0)
            duration = elapsed;
    }
    m_lastTimeStamp = timeStamp;
    appendValue(std::max(duration, 1U), count);
}

DecodingOffsetAtom::DecodingOffsetAtom()
    : MP4SampleRunAtom(MP4FourCC("ctts"), "decoding offset", kOffsetNames)
{}

std::optional<int32_t> DecodingOffsetAtom::getSampleOffset(uint32_t sampleNumber) const
{
    const std::optional<size_t> run = m_index.find(sampleNumber);
    return run ? std::optional(static_cast<int32_t>(m_entries[*run].value)) : std::nullopt;
}

uint32_t DecodingOffsetAtom::getDecodingShift() const
{
    int64_t lowest = 0;
    for (const MP4SampleRun& run : entries()) {
        if (run.count != 0)
            lowest = std::min<int64_t>(lowest, static_cast<int32_t>(run.value));
    }
    return static_cast<uint32_t>(-lowest);
}

MP4Status DecodingOffsetAtom::addSamples(uint32_t firstSampleNumber, uint32_t count,
                                         std::optional<MP4Words> offsets)
{
    if (m_index.sampleCount() >= firstSampleNumber
        || (offsets && offsets->size() != 1 && offsets->size() != count))
        return MP4_FAIL(kBadParameter);
    appendValue(0, firstSampleNumber - 1 - m_index.sampleCount());
    if (offsets)
        return appendValues(*offsets, count);
    appendValue(0, count);
    return MP4Status::kOk;
}
