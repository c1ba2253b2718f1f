/*
 * Fetches one unit per decode, hands it straight back to the source and answers kNoData, so the
 * stream moves on while the output argument stays untouched.
 */
#pragma once

#include "player/media/decoding/ML_AccessUnitSource.h"
#include "player/media/decoding/ML_MediaDecoder.h"

/// Consumes the units of a clock-reference stream, which carry nothing to decode.
class ML_NullDecoder final : public ML_MediaDecoder {
public:
    OS_Status open(const OD_ESDescriptor&, ML_AccessUnitSource& source, const ML_DecoderContext&) override
    {
        m_source = &source;
        return kOk;
    }

    OS_Status decode(double time, uint32_t flag, UT_DecodedUnit&) override
    {
        ML_AccessUnit unit;
        // A failed fetch ends the call with its own status, and nothing is released.
        OS_TRY(m_source->fetchAccessUnit(time, flag, unit));
        m_source->releaseAccessUnit(unit.handle);
        return kNoData;
    }

    [[nodiscard]] const char* getName() const override { return "null"; }

private:
    // Borrowed in open, which must come before the first decode.
    ML_AccessUnitSource* m_source = nullptr;
};
