#pragma once

#include "lumisto/mpegj.h"
#include "tests/support/Environment.h"

#include <functional>
#include <string>
#include <utility>

/// The other side of lumisto/mpegj.h: makes the test's MPEG-J library loadable and answers for it. One at a
/// time, and it must outlive the decoder.
class Application {
public:
    Application();

    /// The player's calls since the last time, as in "init; start; decode 0 40 text; event 0 3:0.5".
    std::string takeCalls() { return std::exchange(m_calls, {}); }

    /// Each is 0, or empty, when the player refuses.
    [[nodiscard]] MPJNodeHandle find(const char* name) const;
    [[nodiscard]] std::string read(MPJNodeHandle node, int outID) const;

    MPJTerminal functions{};
    MPJStatus exchangeResults[2]{};
    MPJStatus initResult = kMPJOk;
    std::function<void()> onClose;
    std::function<void()> onEventOut;
    std::function<MPJStatus(void* source, int fieldIndex, MPJValue& value)> describeNode;

    MPJTerminal* terminal = nullptr;
    /// The scene table as it was at start or close. It outlasts the terminal.
    MPJSceneDispatchTable scene{};

private:
    static MPJStatus note(const std::string& call);

    ScopedConfig m_path;
    std::string m_calls;
};

/// The kind and the contents, as in "9:1 2" or "4:[1,2]". A node goes by its id.
[[nodiscard]] std::string toText(const MPJValue& value);
