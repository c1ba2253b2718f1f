#pragma once

#include <cstdint>
#include <string_view>

/// The receiver of short status texts for the user. One sink serves the process; it is registered, removed
/// and posted to on the host's thread.
class UT_AlertSink {
public:
    virtual ~UT_AlertSink() = default;

    virtual void show(std::string_view text, float seconds) = 0;
    virtual void showAlert(int32_t kind, std::string_view text, float seconds) = 0;

    static void setInstance(UT_AlertSink* sink);
    [[nodiscard]] static UT_AlertSink* getInstance();

    /// Both do nothing while no sink is registered.
    static void post(std::string_view text, float seconds);
    static void postAlert(int32_t kind, std::string_view text, float seconds);
};
