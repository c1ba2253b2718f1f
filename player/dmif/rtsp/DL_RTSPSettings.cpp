/*
 * Turns the "network." properties into connection settings and picks the host and port to connect
 * to for an RTSP URL. Reading gathers up to two proxies, after copying the system's proxy into the
 * properties if they ask for it. Resolving then takes the proxy that fits the tunnel setting,
 * unless the host has no dot or matches an exception pattern.
 */
#include "player/dmif/rtsp/DL_RTSPSettings.h"

#include "general/os/OS_Utils.h"
#include "general/util/UT_Properties.h"
#include "general/util/UT_TextScanner.h"
#include "general/util/UT_URL.h"

namespace {

constexpr int32_t kRTSPPort = 554;
constexpr int32_t kHTTPPort = 80;

/// Matches the whole text; "*" stands for any run of characters.
bool matches(std::string_view pattern, std::string_view text)
{
    const bool hasStar = pattern.find('*') != std::string_view::npos;
    const std::string_view prefix = OS_takeField(pattern, '*');
    // Without a star the whole text must equal the pattern. With one, a text that lacks the prefix
    // cannot equal it either, so the same comparison yields false.
    if (!hasStar || !text.starts_with(prefix))
        return text == prefix;
    // The prefix is used up, so that the tail cannot overlap it: "ab*ba" does not match "aba",
    // because just "a" is left to end with "ba".
    text.remove_prefix(prefix.size());

    // Taking each inner piece as early as possible leaves the most for those after it.
    while (pattern.find('*') != std::string_view::npos) {
        const std::string_view piece = OS_takeField(pattern, '*');
        const size_t position = text.find(piece);
        if (position == std::string_view::npos)
            return false;
        text.remove_prefix(position + piece.size());
    }
    return text.ends_with(pattern);
}

std::optional<DL_Proxy> readProxy(const UT_Properties& properties, const std::string& prefix,
                                  int32_t defaultPort)
{
    const std::string host = properties.getString(prefix + ".host", "");
    if (!properties.getBoolean(prefix + ".enabled", false) || host.empty())
        return std::nullopt;
    const auto port = static_cast<uint32_t>(properties.getInteger(prefix + ".port", defaultPort));
    return DL_Proxy{{host, port}, properties.getString(prefix + ".exceptions", "")};
}

void adoptSystemProxy(UT_Properties& properties)
{
    const OS_ProxySettings system = OS_getProxySettings();
    // Without a system server this switches the HTTP proxy off and leaves its other properties as
    // they were.
    properties.setBoolean("network.httpProxy.enabled", !system.server.empty());
    if (system.server.empty())
        return;
    properties.setString("network.httpProxy.host", system.server);
    properties.setString("network.httpProxy.port", system.port);
    properties.setString("network.httpProxy.exceptions", system.bypass);
}

} // namespace

bool DL_Proxy::serves(std::string_view host) const
{
    return host.find('.') != std::string_view::npos && !isProxyException(host);
}

bool DL_Proxy::isProxyException(std::string_view host) const
{
    constexpr std::string_view kSeparators = ";, \t";
    for (UT_TextScanner scanner(exceptions); !scanner.isAtEnd(); scanner.readWhileAny(kSeparators)) {
        if (matches(scanner.readUntilAny(kSeparators), host))
            return true;
    }
    return false;
}

DL_RTSPSettings DL_RTSPSettings::read(UT_Properties& properties)
{
    // Has to come before readProxy, which reads the properties written here.
    if (properties.getBoolean("network.httpProxy.useSystemPrefs", false))
        adoptSystemProxy(properties);
    return {.tunnel = properties.valueEquals("network.protocol", "http"),
            .rtspProxy = readProxy(properties, "network.rtspProxy", kRTSPPort),
            .httpProxy = readProxy(properties, "network.httpProxy", kHTTPPort),
            .useCookies = properties.getBoolean("network.cookies.enabled", true),
            .sendPlayerID = properties.getBoolean("network.playerID.enabled", false),
            .checkForUpdates = properties.getBoolean("network.autoUpdate.enabled", false)};
}

DL_Endpoint DL_RTSPSettings::resolveServer(const UT_URL& url) const
{
    DL_Endpoint server{std::string(url.getHost()), url.getPort()};
    // A proxy replaces the whole endpoint, so the port in the URL no longer counts.
    if (const std::optional<DL_Proxy>& proxy = tunnel ? httpProxy : rtspProxy;
        proxy && proxy->serves(server.host))
        server = proxy->endpoint;
    // Applies to a proxy's port of 0 as well as to the URL's.
    if (server.port == 0)
        server.port = kRTSPPort;
    return server;
}
