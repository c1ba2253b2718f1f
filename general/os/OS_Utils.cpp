#include "general/os/OS_Utils.h"

#include "general/os/OS_Clock.h"
#include "general/os/OS_File.h"
#include "general/os/OS_Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <random>
#include <sys/random.h>
#include <tuple>
#include <unistd.h>

namespace {

uint32_t makeSeed()
{
    OS_UUID bytes{};
    std::ignore = OS_createUUID(&bytes);
    std::array<uint32_t, 4> words{};
    std::memcpy(words.data(), bytes.data(), bytes.size());
    return static_cast<uint32_t>(OS_getMilliseconds()) ^ words[0] ^ words[1] ^ words[2] ^ words[3];
}

std::string_view environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

/// "host:port" of "scheme://user:password@host:port/".
std::string_view hostAndPort(std::string_view url)
{
    if (const size_t scheme = url.find("://"); scheme != std::string_view::npos)
        url.remove_prefix(scheme + 3);
    url.remove_prefix(url.rfind('@') + 1);
    return url.substr(0, url.find('/'));
}

/// The entry for HTTP of a list such as "ftp=a:21;http=b:80", or the whole text when it is no such list.
std::string_view httpEntry(std::string_view servers)
{
    constexpr std::string_view kKey = "http=";
    if (servers.find('=') == std::string_view::npos)
        return servers;
    const size_t start = servers.find(kKey);
    if (start == std::string_view::npos)
        return {};
    servers.remove_prefix(start + kKey.size());
    return OS_takeField(servers, ';');
}

} // namespace

void* OS_malloc(size_t size)
{
    return std::malloc(size);
}

void OS_free(void* block)
{
    std::free(block);
}

double OS_random()
{
    constexpr int kSteps = 32767;
    thread_local std::minstd_rand generator(makeSeed());
    return std::uniform_int_distribution(0, kSteps)(generator) / double{kSteps};
}

std::optional<std::string> OS_createUUID(OS_UUID* bytes)
{
    OS_UUID uuid{};
    if (getrandom(uuid.data(), uuid.size(), 0) != static_cast<ssize_t>(uuid.size()))
        return std::nullopt;
    uuid[6] = (uuid[6] & 0x0F) | 0x40; // version 4 and
    uuid[8] = (uuid[8] & 0x3F) | 0x80; // the variant of RFC 4122
    if (bytes)
        *bytes = uuid;

    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string text = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
    for (const uint8_t byte : uuid) {
        text[text.find('x')] = kDigits[byte >> 4];
        text[text.find('x')] = kDigits[byte & 0x0F];
    }
    return text;
}

OS_ProxySettings OS_getProxySettings()
{
    std::string_view port = httpEntry(hostAndPort(environment("http_proxy")));
    const std::string_view server = OS_takeField(port, ':');
    if (server.empty() || port.empty())
        return {};

    std::string bypass(environment("no_proxy"));
    std::ranges::replace(bypass, ',', ';');
    std::erase(bypass, ' ');
    return {std::string(server), std::string(port), bypass};
}

std::string OS_cToPascalString(std::string_view text)
{
    text = text.substr(0, UINT8_MAX);
    return static_cast<char>(text.size()) + std::string(text);
}

std::string OS_pascalToCString(std::string_view text)
{
    return text.empty() ? "" : std::string(text.substr(1, static_cast<uint8_t>(text.front())));
}

int OS_pollKey()
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    uint8_t key = 0;
    return poll(&input, 1, 0) == 1 && read(STDIN_FILENO, &key, 1) == 1 ? key : -1;
}

int OS_clearConsole()
{
    return OS_write(stdout, "\x1B[H\x1B[2J") && std::fflush(stdout) == 0 ? 0 : errno;
}

std::string OS_promptFileName()
{
    OS_write(stdout, "Enter filename: ");
    std::fflush(stdout);
    std::string name;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        name += static_cast<char>(c);
    return name;
}

void OS_messageBox(std::string_view caption, std::string_view text)
{
    OS_write(stderr, std::string(caption) + ": " + std::string(text) + "\n");
}

OS_Status OS_getVersionInfo(std::string_view /*file*/, OS_VersionItem /*item*/, std::string& /*text*/)
{
    return kLibraryError;
}
