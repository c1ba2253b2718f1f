/*
 * Turns the host's rendering mode and the user's settings file into drawing and sound flags and
 * into "network." properties. The constructor derives defaults from the mode, read() offers each
 * usable line to three apply methods, which ignore keys they do not know, and writeProperties()
 * reports the network outcome. Lines act in file order on shared members, so a later line can
 * override an earlier one, and proxy lines also depend on what earlier ones allowed.
 */
#include "player/client/CL_Configuration.h"

#include "general/os/OS_File.h"
#include "general/os/OS_Paths.h"
#include "general/os/OS_Utils.h"
#include "general/util/UT_Text.h"
#include "general/util/UT_TextScanner.h"
#include "lumisto/client.h"

namespace {

constexpr std::string_view kTrue = "TRUE";

uint16_t toPort(std::string_view text)
{
    return static_cast<uint16_t>(OS_parseInteger(text));
}

} // namespace

CL_Configuration::CL_Configuration(uint32_t mode)
    : quickDraw(mode == kModeQuickDraw),
      fastQuickDraw(mode <= kModeDirectDrawOnly),
      directSound(mode <= kModeDirectDrawOnly),
      directDrawOnly(mode == kModeDirectDrawOnly),
      sdl(mode == kModeSDL)
{}

void CL_Configuration::read()
{
    std::string folder;
    std::string text;
    // Without a readable file no apply method runs, so the rendering flags keep the mode's
    // defaults and only the proxy members change.
    if (OS_getAppDataFolder(folder) != kOk || OS_readFile(folder + "Lumisto.cfg", text) != kOk)
        return takeSystemProxy();

    for (UT_TextScanner lines(text); !lines.isAtEnd(); lines.acceptLineEnd()) {
        UT_TextScanner line(lines.readLine());
        if (line.accept('#'))
            continue;
        line.readWhileAny("=");
        const std::string_view key = line.readUntil('=');
        // A line without '=' or with nothing after it is ignored, so "BufferSize=" keeps the
        // earlier size and no empty value is parsed.
        if (!line.accept('=') || line.isAtEnd())
            continue;
        applyRendering(key, line.current());
        applyNetwork(key, line.current());
        applyProxy(key, line.current());
    }
}

// The Force keys can only switch a feature off, so order matters: "ForceQuickDraw=TRUE" after
// "DirectX=TRUE" leaves fastQuickDraw off, while the reverse order leaves it on.
void CL_Configuration::applyRendering(std::string_view key, std::string_view value)
{
    // Only the exact text "TRUE" counts as on; "true" or "1" reads as off.
    const bool on = value == kTrue;
    if (key == "StatusDisplay")
        showStatistics = on;
    else if (key == "DirectX")
        fastQuickDraw = directSound = on;
    else if (key == "VideoRendering" && quickDraw)
        fastQuickDraw = value == "Optimized";
    else if (key == "SoundRendering" && quickDraw)
        directSound = value == "DirectSound" || value == "Default";
    else if (key == "ForceQuickSound" && on)
        directSound = false;
    else if (key == "ForceQuickDraw" && on)
        fastQuickDraw = false;
    else if (key == "Filter")
        textureFiltering = on;
}

void CL_Configuration::applyNetwork(std::string_view key, std::string_view value)
{
    const bool on = value == kTrue;
    // UDP and HTTP set the same flag in opposite senses, so the later line decides, and
    // "HTTP=FALSE" alone selects UDP.
    if (key == "BufferSize")
        m_bufferSize = static_cast<float>(OS_parseDouble(value));
    else if (key == "UseCookies")
        m_cookies = on;
    else if (key == "sendPlayerID")
        m_playerID = on;
    else if (key == "UDP")
        m_udp = on;
    else if (key == "HTTP")
        m_udp = !on;
}

void CL_Configuration::applyProxy(std::string_view key, std::string_view value)
{
    if (key == "NoProxy" && value == kTrue) {
        forbidProxy();
    } else if (key == "UseSystemHTTPProxy") {
        // Turning this on replaces an HTTP host and port read earlier. While the flag stays set,
        // later HTTPProxyName and HTTPProxyPort lines leave the system's values in place.
        m_useSystemProxy = value == kTrue;
        if (m_useSystemProxy)
            takeSystemProxy();
    } else if (key == "HTTPProxyName" && m_proxyAllowed) {
        m_proxyKind = ProxyKind::kHTTP;
        if (!m_useSystemProxy)
            m_httpProxy.host = value;
    } else if (key == "HTTPProxyPort" && m_proxyAllowed && !m_useSystemProxy) {
        m_httpProxy.port = toPort(value);
    } else if (key == "RTSPProxyName") {
        // The host is stored even while proxies are forbidden; only the choice of kind depends on
        // permission. Where both name keys are allowed, the later one wins.
        m_rtspProxy.host = value;
        if (m_proxyAllowed)
            m_proxyKind = ProxyKind::kRTSP;
    } else if (key == "RTSPProxyPort") {
        m_rtspProxy.port = toPort(value);
    }
}

void CL_Configuration::takeSystemProxy()
{
    const OS_ProxySettings system = OS_getProxySettings();
    m_httpProxy = {system.server, toPort(system.port)};
    m_proxyExceptions = system.bypass;
    m_proxyKind = ProxyKind::kHTTP;
    // With no system server, proxies become forbidden just as after "NoProxy=TRUE", so
    // HTTPProxyName lines further down have no effect.
    if (system.server.empty()) {
        m_useSystemProxy = false;
        forbidProxy();
    }
}

void CL_Configuration::forbidProxy()
{
    m_proxyAllowed = false;
    m_proxyKind = ProxyKind::kNone;
}

void CL_Configuration::writeProperties(UT_Properties& properties) const
{
    properties.setString("network.protocol", m_udp ? "udp" : "http");
    switch (m_proxyKind) {
    case ProxyKind::kRTSP:
        properties.setBoolean("network.rtspProxy.enabled", true);
        properties.setInteger("network.rtspProxy.port", m_rtspProxy.port);
        properties.setString("network.rtspProxy.host", m_rtspProxy.host);
        break;
    case ProxyKind::kHTTP:
        properties.setBoolean("network.httpProxy.enabled", true);
        properties.setInteger("network.httpProxy.port", m_httpProxy.port);
        properties.setString("network.httpProxy.host", m_httpProxy.host);
        properties.setString("network.httpProxy.exceptions", m_proxyExceptions);
        break;
    case ProxyKind::kNone:
        properties.setBoolean("network.rtspProxy.enabled", false);
        properties.setBoolean("network.httpProxy.enabled", false);
        properties.setString("network.httpProxy.port", "");
        properties.setString("network.httpProxy.host", "");
        break;
    }
    // "%f" writes six decimals: 2.5 becomes "2.500000", and a size that was never set becomes
    // "0.000000".
    properties.setString("network.bufferSize", UT_format("%f", m_bufferSize));
    properties.setBoolean("network.cookies.enabled", m_cookies);
    properties.setBoolean("network.playerID.enabled", m_playerID);
}
