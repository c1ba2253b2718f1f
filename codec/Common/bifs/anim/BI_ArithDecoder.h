#pragma once

#include "codec/Common/bifs/BI_BinIn.h"
#include "codec/Common/bifs/anim/BI_ArithModel.h"

#include <optional>

/// The adaptive arithmetic decoder of ISO/IEC 14496-1, with 16-bit registers. Between `start` and `finish`
/// it is 14 bits ahead of what it has decoded. Failures are logged.
class BI_ArithDecoder {
public:
    explicit BI_ArithDecoder(BI_BinIn& in) : m_in(in) {}

    [[nodiscard]] bool start();

    /// The next bit that is no marker; empty for a wrong marker, and for input that was cut short.
    [[nodiscard]] std::optional<bool> readBit(const char* name);

    [[nodiscard]] std::optional<int> decodeSymbol(const BI_ArithModel& model);

    /// Decodes a symbol and adapts the model to it.
    [[nodiscard]] std::optional<int> decode(BI_ArithModel& model);

    /// Gives the bits that were read ahead back to the input.
    void finish();

private:
    [[nodiscard]] bool renormalize();

    BI_BinIn& m_in;
    uint32_t m_low = 0;
    uint32_t m_high = 0;
    uint32_t m_value = 0; ///< Always from `m_low` to `m_high`, whatever the input.
    int m_zerosInARow = 0;
};
