#pragma once

#include "lumisto/status_messages.h"

#include <optional>
#include <stdexcept>
#include <string>

/// Ends the program with exit status 1 and its text on standard error.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    /// A status of the player, which the host explains for the input that it was given.
    explicit Failure(OS_Status status) : std::runtime_error(OS_getErrorString(status)), m_status(status) {}

    [[nodiscard]] std::optional<OS_Status> getStatus() const { return m_status; }

private:
    std::optional<OS_Status> m_status;
};

/// Ends the program with exit status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline void check(OS_Status status)
{
    if (status != kOk)
        throw Failure(status);
}
