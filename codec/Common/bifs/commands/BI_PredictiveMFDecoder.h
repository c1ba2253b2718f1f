#pragma once

#include "codec/Common/bifs/anim/BI_AnimDecoder.h"
#include "codec/Common/bifs/commands/BI_ElementBudget.h"

class SG_MField;

/// Reads a list that is coded as its first element and the differences from each element to the next
/// (PredictiveMFField in ISO/IEC 14496-1).
class BI_PredictiveMFDecoder {
public:
    BI_PredictiveMFDecoder(BI_BinIn& in, const BI_UpdateState& state, BI_ElementBudget& budget);

    /// Replaces the list's elements. Fails for a field that the parameters do not quantise.
    [[nodiscard]] bool decode(SG_MField& field, const BI_FieldCoding& coding,
                              const BI_QuantizationParameter& parameters);

private:
    /// Which elements are coded whole; only with the first of these does a list get more than one.
    enum class IPPolicy : uint32_t { kFirstOnly, kAtIntervals, kFlagged, kReserved };

    void readHeader(BI_AnimField& state, IPPolicy policy);
    [[nodiscard]] bool readElements(BI_AnimField& state, uint32_t count, std::vector<float>& floats);

    BI_BinIn& m_in;
    BI_ElementBudget& m_budget;
    BI_AnimDecoder m_decoder;
};
