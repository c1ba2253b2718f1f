#pragma once

#include "lumisto/client.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// The command line.
struct Options {
    enum class Action { kPlay, kShowHelp, kShowVersion };

    /// Throws UsageError.
    static Options parse(int argc, char** argv);
    static const char* const kHelp;

    Action action = Action::kPlay;
    std::string source; ///< then each presentation that it links to, while that plays
    uint32_t mode = kModeSDL;
    std::vector<std::pair<std::string, std::string>> properties;
    double start = 0.0;
    std::optional<double> until;
    std::optional<double> step;
    std::optional<std::string> framesFile;
    bool headless = false;
    bool verbose = false;
};

/// A source as lines and the window's title show it: a URL without the user's name and password that may
/// come before its host (RFC 3986, 3.2.1), which are nobody's to read on a screen or in a log.
[[nodiscard]] std::string shownSource(std::string_view source);
