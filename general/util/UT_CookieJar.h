#pragma once

#include "general/os/OS_Status.h"

#include <optional>
#include <string>
#include <string_view>

/// One RTSP session's view of the user's cookies and player id.
///
/// All jars of the process share one list under one mutex: the first to load reads "cookies.txt" from the
/// per-user folder and the last to save writes it back. A jar itself is used by one thread at a time.
class UT_CookieJar {
public:
    UT_CookieJar() = default;

    /// Saves a jar that is still loaded.
    ~UT_CookieJar();
    UT_CookieJar(const UT_CookieJar&) = delete;
    UT_CookieJar& operator=(const UT_CookieJar&) = delete;

    /// After a failure the jar sends and takes no cookies.
    OS_Status load(std::string_view url, bool secure, bool useCookies, bool sendPlayerID);

    /// Does nothing for a jar that is not loaded.
    OS_Status save();

    /// The UUID of this installation, when it is to be sent.
    [[nodiscard]] const std::optional<std::string>& getPlayerID() const { return m_playerID; }

    /// The value of a "Cookie" header, when any cookie applies.
    [[nodiscard]] std::optional<std::string> getCookieHeader() const;

    /// Takes the value of a "Set-Cookie" header. A cookie that is refused is dropped without a word.
    void parseSetCookie(std::string_view header);

private:
    std::string m_host;
    std::string m_path;
    std::optional<std::string> m_playerID;
    bool m_loaded = false;
    bool m_secure = false;
    bool m_useCookies = false;
};
