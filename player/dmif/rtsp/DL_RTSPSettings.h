#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class UT_Properties;
class UT_URL;

struct DL_Endpoint {
    std::string host;
    uint32_t port = 0;
};

struct DL_Proxy {
    DL_Endpoint endpoint;
    std::string exceptions; ///< Host patterns, separated by ";", "," or blanks; "*" matches anything.

    /// Whether a host is reached through the proxy. A local name, one without a dot, never is.
    [[nodiscard]] bool serves(std::string_view host) const;
    [[nodiscard]] bool isProxyException(std::string_view host) const;
};

/// The user's choices for RTSP connections.
struct DL_RTSPSettings {
    bool tunnel = false; ///< Through HTTP.
    std::optional<DL_Proxy> rtspProxy;
    std::optional<DL_Proxy> httpProxy;
    bool useCookies = true;
    bool sendPlayerID = false;
    bool checkForUpdates = false;

    /// Reads the "network." properties. When they ask for the system's HTTP proxy, that is written into them.
    [[nodiscard]] static DL_RTSPSettings read(UT_Properties& properties);

    /// Where to connect for a URL: its server, or a proxy.
    [[nodiscard]] DL_Endpoint resolveServer(const UT_URL& url) const;
};
