#pragma once

/// Limits what the Conditionals of a scene may do from one frame to the next.
///
/// Commands can trigger Conditionals without a route, or through a route that they have just made. Nothing
/// else would stop a long chain of them from filling the stack, a dozen that trigger each other from running
/// in every possible order, or one from running for ever.
class AV_CommandBudget {
public:
    void beginFrame();

    /// Whether the Conditional of that name may run now. The first refusal of a frame is logged.
    [[nodiscard]] bool allowsRun(const char* name);
    void beginRun();
    void endRun() { --m_depth; }

private:
    int m_depth = 0;
    int m_runs = 0;
    bool m_refused = false;
};
