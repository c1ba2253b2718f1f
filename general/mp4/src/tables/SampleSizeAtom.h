#pragma once

#include "general/mp4/src/atoms/MP4AtomRecord.h"

#include <cstdint>
#include <vector>

/// The samples' sizes: one for all of them while they are equal, else one each. Its count is the media's.
class SampleSizeAtom final : public MP4FullAtomRecord {
public:
    SampleSizeAtom() : MP4FullAtomRecord(MP4FourCC("stsz"), "sample size") {}

    [[nodiscard]] uint32_t sampleCount() const { return m_sampleCount; }
    MP4Status getSampleSize(uint32_t sampleNumber, uint32_t& size) const;

    /// The sample's size, and the bytes between the start of its chunk and it.
    MP4Status locateSampleInChunk(uint32_t sampleNumber, uint32_t firstSampleOfChunk, uint32_t& size,
                                  uint32_t& offsetInChunk) const;

    /// `sizes` holds one size for all the samples, or one for each.
    MP4Status appendSizes(uint32_t count, MP4Words sizes);

private:
    void codeFields(MP4FieldCoder& io) override;
    void readBody(MP4BodyReader& in) override;
    void writeBody(MP4OutputStream& out) override;

    /// The total size of that many leading samples, modulo 2^32.
    [[nodiscard]] uint32_t bytesOfFirst(uint32_t samples) const
    {
        return m_sampleSize != 0 || samples == 0 ? samples * m_sampleSize : m_runningTotals[samples - 1];
    }

    uint32_t m_sampleSize = 0; ///< 0 when each sample has its own.
    uint32_t m_sampleCount = 0;

    // Kept in place of the sizes, so that a place in a chunk is one subtraction away however long the chunk:
    // some writers put a whole track into one.
    std::vector<uint32_t> m_runningTotals;
};
