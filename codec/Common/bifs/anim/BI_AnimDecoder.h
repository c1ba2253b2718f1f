#pragma once

#include "codec/Common/bifs/anim/BI_AnimField.h"
#include "codec/Common/bifs/anim/BI_ArithDecoder.h"

class BI_UpdateState;

/// Reads the values of a `BI_AnimField`, which must fit its category: whole (intra), or as arithmetic-coded
/// differences from the last ones (predictive). Failures are logged.
class BI_AnimDecoder {
public:
    BI_AnimDecoder(BI_BinIn& in, const BI_UpdateState& state);

    [[nodiscard]] bool readIntra(BI_AnimField& field);

    /// Only between `startArith` and `finishArith`.
    [[nodiscard]] bool readPredictive(BI_AnimField& field);
    [[nodiscard]] bool startArith() { return m_arith.start(); }
    void finishArith() { m_arith.finish(); }

    /// Reads the first `count` difference offsets, whose width follows from the intra bits.
    void readDifferenceOffsets(BI_AnimParameters& parameters, size_t count);

    /// The intra form of a normal (3 components) or a rotation (4), which quantised fields use too.
    [[nodiscard]] static bool readDirection(BI_BinIn& in, size_t components, int bits, BI_AnimValue& value);

    /// Whether the stream's encoder gave every component a model and an offset of its own.
    [[nodiscard]] bool isDeprecatedStream();

private:
    void readComponents(const BI_AnimField& field, BI_AnimValue& value);
    [[nodiscard]] bool addDifferences(const BI_AnimField& field, BI_AnimValue& value, size_t count);
    [[nodiscard]] bool predictComponents(const BI_AnimField& field, BI_AnimValue& value);
    [[nodiscard]] bool predictDirection(const BI_AnimField& field, BI_AnimValue& value);
    [[nodiscard]] std::optional<size_t> findOverflow(const BI_AnimField& field, const BI_AnimValue& value);

    BI_BinIn& m_in;
    const BI_UpdateState& m_state;
    BI_ArithDecoder m_arith;
    BI_ArithModel m_inversionModel; ///< Two symbols; never adapts.
    std::optional<bool> m_isDeprecated;
    bool m_hasLoggedOverflow = false;
};
