#pragma once

#include <cstdint>
#include <string_view>

/// Watches the keys for the hidden sequence that switches the media layer's statistics overlay.
class AV_KeySequence {
public:
    enum class Match { kNone, kPartial, kComplete };

    [[nodiscard]] Match feed(uint32_t key)
    {
        const auto isKey = [key](size_t index) { return key == static_cast<uint32_t>(kKeys[index]); };
        m_progress = isKey(0) ? 1 : isKey(m_progress) ? m_progress + 1 : 0;
        if (m_progress < kKeys.size())
            return m_progress > 0 ? Match::kPartial : Match::kNone;
        m_progress = 0;
        return Match::kComplete;
    }

private:
    static constexpr std::string_view kKeys = "lums";

    size_t m_progress = 0;
};
