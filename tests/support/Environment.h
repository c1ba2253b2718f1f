#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Shuts the process, and those it starts, off from the user's files and devices: a private configuration
/// and per-user folder, no proxy, and SDL's dummy drivers. The log goes to a private file, or nowhere.
/// Called once, before anything of the player runs.
void isolateEnvironment(bool keepLog);

/// A time in GMT as a cookie's expiry writes it ("Tue, 09-Jun-2037 10:18:14 GMT"), or in another strftime
/// format.
[[nodiscard]] std::string cookieDate(time_t seconds, const char* format = "%a, %d-%b-%Y %H:%M:%S GMT");

/// Everything that the player has logged since a position in the private log.
[[nodiscard]] std::string readLog(size_t from = 0);

/// Collects what is logged from its construction on.
class LogCapture {
public:
    [[nodiscard]] std::string text() const { return readLog(m_start); }
    [[nodiscard]] size_t count(std::string_view part) const;
    [[nodiscard]] bool contains(std::string_view part) const { return count(part) > 0; }

    /// The lines that are no traces.
    [[nodiscard]] std::string problems() const;

private:
    size_t m_start = readLog().size();
};

/// Sets a key of the global configuration for its lifetime. The log's own keys are read only once.
class ScopedConfig {
public:
    ScopedConfig(std::string key, const std::string& value);
    ~ScopedConfig();
    ScopedConfig(const ScopedConfig&) = delete;
    ScopedConfig& operator=(const ScopedConfig&) = delete;

private:
    std::string m_key;
    const char* m_previous;
};

/// Sets an environment variable, or removes it, for its lifetime.
class ScopedVariable {
public:
    ScopedVariable(std::string name, const std::optional<std::string>& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

/// The texts that a scene's Scripts gave to print(), in order, from a log or from a host's output.
[[nodiscard]] std::vector<std::string> printedLines(std::string_view log);
