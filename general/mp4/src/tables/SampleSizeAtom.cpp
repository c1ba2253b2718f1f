/*
 * Stores sample sizes either as one common size or as running totals, and answers every lookup by
 * subtracting two totals from bytesOfFirst(). The totals may wrap at 2^32 without harm to a
 * difference that itself fits in 32 bits. appendSizes() switches from the common size to totals
 * when a batch no longer matches.
 */
#include "general/mp4/src/tables/SampleSizeAtom.h"

#include "general/mp4/src/MP4Failure.h"

#include <array>
#include <numeric>

void SampleSizeAtom::codeFields(MP4FieldCoder& io)
{
    io.field32(m_sampleSize, "sampleSize");
    io.field32(m_sampleCount, "sampleCount");
}

void SampleSizeAtom::readBody(MP4BodyReader& in)
{
    // With a common size no table follows, and the count is taken as stated.
    if (m_sampleSize != 0)
        return;
    m_runningTotals = in.readTable<uint32_t>(m_sampleCount, std::array{"size"});
    m_sampleCount = static_cast<uint32_t>(m_runningTotals.size()); // fewer when the count overstates them
    std::partial_sum(m_runningTotals.begin(), m_runningTotals.end(), m_runningTotals.begin());
}

void SampleSizeAtom::writeBody(MP4OutputStream& out)
{
    // Turns totals back into sizes: 10, 30 and 35 are written as 10, 20 and 5. With a common size
    // the list is empty and nothing is written.
    for (uint32_t before = 0; before < m_runningTotals.size(); ++before)
        out.write32(bytesOfFirst(before + 1) - bytesOfFirst(before));
}

MP4Status SampleSizeAtom::getSampleSize(uint32_t sampleNumber, uint32_t& size) const
{
    if (sampleNumber == 0 || sampleNumber > m_sampleCount)
        return MP4_FAIL(kBadParameter);
    size = bytesOfFirst(sampleNumber) - bytesOfFirst(sampleNumber - 1);
    return MP4Status::kOk;
}

MP4Status SampleSizeAtom::locateSampleInChunk(uint32_t sampleNumber, uint32_t firstSampleOfChunk,
                                              uint32_t& size, uint32_t& offsetInChunk) const
{
    MP4_TRY(getSampleSize(sampleNumber, size));
    if (firstSampleOfChunk == 0 || firstSampleOfChunk > sampleNumber)
        return MP4_FAIL(kBadParameter);
    // For sizes 10, 20, 5 and 8 and a chunk that starts at sample 2, sample 4 lies at 35 - 10 =
    // 25.
    offsetInChunk = bytesOfFirst(sampleNumber - 1) - bytesOfFirst(firstSampleOfChunk - 1);
    return MP4Status::kOk;
}

MP4Status SampleSizeAtom::appendSizes(uint32_t count, MP4Words sizes)
{
    const bool oneForAll = sizes.size() == 1;
    if (sizes.empty() || (!oneForAll && sizes.size() < count) || count > UINT32_MAX - m_sampleCount)
        return MP4_FAIL(kBadParameter);

    // A size of 0 cannot be the common one, since 0 marks samples with sizes of their own.
    if (oneForAll && sizes.front() != 0 && (m_sampleCount == 0 || sizes.front() == m_sampleSize)) {
        m_sampleSize = sizes.front();
    } else {
        m_runningTotals.resize(m_sampleCount + count);
        // The totals are worked out while bytesOfFirst() still multiplies by the common size, so
        // that is cleared last. Three samples of 100 followed by one of 40 become 100, 200, 300
        // and 340.
        if (m_sampleSize != 0) {
            for (uint32_t before = 0; before < m_sampleCount; ++before)
                m_runningTotals[before] = bytesOfFirst(before + 1);
            m_sampleSize = 0;
        }
        for (uint32_t i = 0; i < count; ++i)
            m_runningTotals[m_sampleCount + i] = bytesOfFirst(m_sampleCount + i) + sizes[oneForAll ? 0 : i];
    }
    m_sampleCount += count;
    return MP4Status::kOk;
}
