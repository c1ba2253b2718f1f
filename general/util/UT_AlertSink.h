#pragma once

#include <cstdint>
#include <string_view>

/// The receiver of short status texts for the user. One sink serves the process, and any thread may post.
///
/// Replacing or removing a sink waits for the posts that are in it; after that it may be destroyed.
class UT_AlertSink {
public:
    virtual ~UT_AlertSink() = default;

    virtual void show(std::string_view text, float seconds) = 0;
    virtual void showAlert(int32_t kind, std::string_view text, float seconds) = 0;

    static void setInstance(UT_AlertSink* sink);
    [[nodiscard]] static UT_AlertSink* getInstance();

    /// Clears the registration, unless another sink has taken it meanwhile.
    static void removeInstance(const UT_AlertSink& sink);

    /// Both do nothing while no sink is registered.
    static void post(std::string_view text, float seconds);
    static void postAlert(int32_t kind, std::string_view text, float seconds);
};
