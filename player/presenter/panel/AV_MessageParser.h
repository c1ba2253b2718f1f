#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// One word of a panel text, with its style.
struct AV_MessageFragment {
    std::string text;
    std::array<float, 3> color{};
    std::optional<std::string> link;
    bool bold = false;
    bool spaceBefore = false;
    bool startsLine = false;

    /// Set by the panel's layout. The width, in pixels, includes a space that follows.
    int width = 0;
    int line = -1;
};

/// Reads the panel's markup: words, and the tags <color=r g b>, <a href="url">, </a>, <b>, </b> and <br>.
class AV_MessageParser {
public:
    /// An unknown tag is logged and skipped.
    [[nodiscard]] static std::vector<AV_MessageFragment> parse(std::string_view text);

private:
    void applyTag(std::string_view tag);
    [[nodiscard]] AV_MessageFragment makeFragment(std::string_view word);

    AV_MessageFragment m_style; ///< Of the next word.
};
