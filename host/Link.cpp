#include "host/Link.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <vector>

namespace {

constexpr std::string_view kFileScheme = "file";
constexpr std::string_view kStreamScheme = "rtsp";
constexpr std::string_view kTargetKeyword = "target=";

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == y; });
}

/// The frames of HTML that a window of its own is: the one that holds the link, and those around it.
bool isThisFrame(const char* target)
{
    std::string_view name = target ? target : "";
    const bool isTarget = name.starts_with(kTargetKeyword);
    if (isTarget)
        name.remove_prefix(kTargetKeyword.size());
    // Any other parameter, such as "description=...", names no frame.
    else if (name.find('=') != std::string_view::npos)
        return true;
    constexpr std::array<std::string_view, 3> kOwnFrames = {"_self", "_parent", "_top"};
    return name.empty() || std::ranges::any_of(kOwnFrames, [&](std::string_view own) {
               return equalsIgnoreCase(name, own);
           });
}

bool isControl(char c)
{
    return static_cast<unsigned char>(c) < ' ' || c == '\x7F';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    const int lower = std::tolower(static_cast<unsigned char>(c));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

/// The path that a URL's path stands for; none when an escape would put a control character into it, which
/// would name another file than the text shows.
std::optional<std::string> unescapePath(std::string_view path)
{
    std::string text;
    for (size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (c == '%' && i + 2 < path.size() && hexValue(path[i + 1]) >= 0 && hexValue(path[i + 2]) >= 0) {
            c = static_cast<char>(hexValue(path[i + 1]) * 16 + hexValue(path[i + 2]));
            i += 2;
        }
        if (isControl(c))
            return std::nullopt;
        text += c;
    }
    return text;
}

/// RFC 3986, 5.2.4, on a path that begins with '/'.
std::string removeDotSegments(std::string_view path)
{
    std::vector<std::string_view> segments;
    bool endsInFolder = false;
    for (size_t start = 1; start <= path.size();) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        endsInFolder = segment == "." || segment == "..";
        if (segment == ".." && !segments.empty())
            segments.pop_back();
        else if (!endsInFolder)
            segments.push_back(segment);
        start = end + 1;
    }
    std::string result;
    for (const std::string_view segment : segments)
        result.append("/").append(segment);
    if (result.empty() || endsInFolder)
        result += '/';
    return result;
}

/// A reference without a scheme against a network URL.
std::string resolveAgainstURL(std::string_view reference, std::string_view base, std::string_view scheme)
{
    const size_t authorityStart = scheme.size() + 3; // past "://"
    const bool hasAuthority = base.substr(scheme.size(), 3) == "://";
    const size_t pathStart =
        hasAuthority ? std::min(base.find('/', authorityStart), base.size()) : scheme.size() + 1;
    const std::string_view origin = base.substr(0, pathStart);
    if (reference.starts_with("//"))
        return std::string(scheme) + ":" + std::string(reference);
    if (reference.starts_with('/'))
        return std::string(origin) + removeDotSegments(reference);
    std::string_view path = base.substr(pathStart);
    path = path.substr(0, path.find_first_of("?#"));
    const std::string folder = path.empty() ? "/" : std::string(path.substr(0, path.rfind('/') + 1));
    return std::string(origin) + removeDotSegments(folder + std::string(reference));
}

/// A relative reference against a local file, as a path.
std::optional<std::string> resolveAgainstFile(std::string_view reference, const std::filesystem::path& base)
{
    const auto path = unescapePath(reference);
    if (!path || reference.starts_with("//")) // a file of another machine
        return std::nullopt;
    std::filesystem::path resolved = (base.parent_path() / *path).lexically_normal();
    std::string text = resolved.string();
    // What the command line would read as a URL, such as "rtsp:x" in the working folder, stays a path.
    if (resolved.is_relative() && text.substr(0, text.find('/')).find(':') != std::string::npos)
        text.insert(0, "./");
    return text;
}

} // namespace

/// The local file that a path or a "file:" URL names; none for a network URL.
std::optional<std::filesystem::path> localFile(std::string_view source)
{
    const std::string scheme = schemeOf(source);
    if (scheme.empty())
        return std::filesystem::path(source);
    if (scheme != kFileScheme)
        return std::nullopt;
    std::string_view path = source.substr(kFileScheme.size() + 1);
    if (path.starts_with("//"))
        path.remove_prefix(std::min(path.find('/', 2), path.size()));
    const auto unescaped = unescapePath(path);
    return unescaped ? std::optional(std::filesystem::path(*unescaped)) : std::nullopt;
}

std::string schemeOf(std::string_view source)
{
    const size_t colon = source.find(':');
    const std::string_view scheme = source.substr(0, colon);
    const bool isScheme = colon != std::string_view::npos && scheme.size() > 1
                          && std::ranges::all_of(scheme, [](unsigned char c) { return std::isalpha(c); });
    std::string lower = isScheme ? std::string(scheme) : std::string();
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

std::optional<std::string> resolveLink(std::string_view url, const char* target, std::string_view current)
{
    url = url.substr(0, url.find('#'));
    // A URL holds no control character (RFC 3986); a line feed would end a request line and begin another.
    if (url.empty() || !isThisFrame(target) || std::ranges::any_of(url, isControl))
        return std::nullopt;

    const std::string scheme = schemeOf(url);
    const std::string baseScheme = schemeOf(current);
    const bool isLocal = baseScheme.empty() || baseScheme == kFileScheme;
    if (scheme == kStreamScheme)
        return std::string(url);
    std::string_view reference = url;
    if (scheme == kFileScheme) {
        reference.remove_prefix(kFileScheme.size() + 1);
        // "file:b.wrl" is relative, as the player reads it in a scene; "file:/b.wrl" is not.
        if (reference.starts_with('/'))
            return isLocal ? std::optional(std::string(url)) : std::nullopt;
    } else if (!scheme.empty()) {
        return std::nullopt;
    }
    if (!isLocal)
        return scheme.empty() ? std::optional(resolveAgainstURL(reference, current, baseScheme))
                              : std::nullopt;
    const auto base = localFile(current);
    return base ? resolveAgainstFile(reference, *base) : std::nullopt;
}
