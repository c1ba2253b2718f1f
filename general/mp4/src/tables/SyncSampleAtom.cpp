#include "general/mp4/src/tables/SyncSampleAtom.h"

#include "general/mp4/src/MP4Failure.h"

#include <array>
#include <numeric>

namespace {

constexpr std::array kSyncNames{"sampleNumber"};
constexpr std::array kShadowNames{"shadowedSampleNumber", "syncSampleNumber"};

} // namespace

SyncSampleAtom::SyncSampleAtom() : MP4TableAtom(MP4FourCC("stss"), "sync sample", kSyncNames) {}

std::optional<uint32_t> SyncSampleAtom::findNearest(uint32_t sampleNumber, MP4Direction direction) const
{
    auto found = std::ranges::lower_bound(m_entries, sampleNumber);
    const bool isItself = found != m_entries.end() && *found == sampleNumber;
    if (direction == MP4Direction::kBackward && !isItself && found != m_entries.begin())
        --found;
    return found == m_entries.end() ? std::nullopt : std::optional(*found);
}

MP4Status SyncSampleAtom::appendSyncSamples(uint32_t firstSampleNumber, MP4Words syncSamples)
{
    if (firstSampleNumber == 0 || std::ranges::count(syncSamples, 0U) != 0)
        return MP4_FAIL(kBadParameter);
    if (m_entries.empty() && !m_inForce) {
        m_entries.resize(firstSampleNumber - 1);
        std::iota(m_entries.begin(), m_entries.end(), 1U);
    }
    m_inForce = true;
    for (const uint32_t numberInBatch : syncSamples)
        append(firstSampleNumber + numberInBatch - 1);
    return MP4Status::kOk;
}

ShadowSyncAtom::ShadowSyncAtom() : MP4TableAtom(MP4FourCC("stsh"), "shadow sync", kShadowNames) {}

void DegradationPriorityAtom::readBody(MP4BodyReader& in)
{
    for (size_t left = in.remainder() / sizeof(uint16_t); left > 0 && in.ok(); --left)
        m_priorities.push_back(static_cast<uint16_t>(in.read16("priority")));
}

void DegradationPriorityAtom::writeBody(MP4OutputStream& out)
{
    for (const uint16_t priority : m_priorities)
        out.write16(priority);
}
