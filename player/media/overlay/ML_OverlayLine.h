#pragma once

#include "general/os/OS_Compiler.h"

#include <array>
#include <string_view>

/// One line of the statistics overlay, built in place.
class ML_OverlayLine {
public:
    void clear() { m_length = 0; }
    /// printf in the C locale. What does not fit is asserted and cut.
    void append(const char* format, ...) OS_PRINTF(2, 3);

    [[nodiscard]] std::string_view getText() const { return {m_buf.data(), m_length}; }

private:
    std::array<char, 2048> m_buf{};
    size_t m_length = 0;
};
