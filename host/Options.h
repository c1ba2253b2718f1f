#pragma once

#include "lumisto/client.h"

#include <optional>
#include <string>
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
