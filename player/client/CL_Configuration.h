#pragma once

#include "general/util/UT_Properties.h"

#include <cstdint>
#include <string>
#include <string_view>

/// The choices of the host's rendering mode, as amended by the user's "Lumisto.cfg".
class CL_Configuration {
public:
    explicit CL_Configuration(uint32_t mode);

    /// Reads the user's file; without one, the system's proxy is used.
    void read();

    /// Writes the "network." properties that the delivery layer reads.
    void writeProperties(UT_Properties& properties) const;

    bool quickDraw;
    bool fastQuickDraw;
    bool directSound;
    bool directDrawOnly;
    bool sdl;
    bool showStatistics = false;
    bool textureFiltering = true;

private:
    enum class ProxyKind { kNone, kHTTP, kRTSP };

    struct Proxy {
        std::string host;
        uint16_t port = 0;
    };

    void applyRendering(std::string_view key, std::string_view value);
    void applyNetwork(std::string_view key, std::string_view value);
    void applyProxy(std::string_view key, std::string_view value);
    void takeSystemProxy();
    void forbidProxy();

    float m_bufferSize = 0.0f;
    bool m_udp = false;
    bool m_cookies = true;
    bool m_playerID = false;

    bool m_proxyAllowed = true;
    bool m_useSystemProxy = false;
    ProxyKind m_proxyKind = ProxyKind::kNone;
    Proxy m_httpProxy;
    Proxy m_rtspProxy;
    std::string m_proxyExceptions;
};
