#pragma once

#include <utility>

/// Holds process-wide state that is never destroyed, so that it stays usable for threads and destructors
/// that are still running when the process ends. Meant for function-local statics.
template <typename T>
class OS_Permanent {
public:
    template <typename... Arguments>
    explicit OS_Permanent(Arguments&&... arguments) : m_value(std::forward<Arguments>(arguments)...)
    {}
    // NOLINTNEXTLINE(modernize-use-equals-default): the union would make a defaulted one deleted.
    ~OS_Permanent() {}

    T& operator*() { return m_value; }
    T* operator->() { return &m_value; }

private:
    union {
        T m_value;
    };
};
