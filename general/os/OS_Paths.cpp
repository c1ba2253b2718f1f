#include "general/os/OS_Paths.h"

#include "general/os/OS_File.h"
#include "general/os/OS_Permanent.h"
#include "general/os/OS_Text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kMakerFolder = "Quorvan/";
constexpr std::string_view kFileScheme = "file:";

struct Module {
    const void* handle = nullptr;
    std::string folder; ///< with its closing slash; empty when unknown
};

Module findModule()
{
    Dl_info info{};
    link_map* map = nullptr;
    if (!dladdr1(reinterpret_cast<void*>(&findModule), &info, reinterpret_cast<void**>(&map),
                 RTLD_DL_LINKMAP))
        return {};

    // The main program has no name in the link map.
    std::array<char, PATH_MAX> resolved{};
    if (!realpath(*map->l_name ? map->l_name : "/proc/self/exe", resolved.data()))
        return {info.dli_fbase, {}};
    const std::string_view path = resolved.data();
    return {info.dli_fbase, std::string(path.substr(0, path.rfind('/') + 1))};
}

const Module& thisModule()
{
    static OS_Permanent<Module> module(findModule());
    return *module;
}

// The library may have been loaded by a relative name, which is only good until the host changes folder.
[[gnu::constructor]] void rememberModule()
{
    thisModule();
}

bool makeFolder(const std::string& path)
{
    return mkdir(path.c_str(), S_IRWXU) == 0 || errno == EEXIST;
}

std::optional<std::string> findConfigHome()
{
    if (const char* folder = std::getenv("XDG_CONFIG_HOME"); folder && *folder == '/')
        return folder;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config";
    return std::nullopt;
}

} // namespace

const void* OS_getModuleHandle()
{
    return thisModule().handle;
}

std::optional<std::string> OS_getModulePath(std::string_view name)
{
    const std::string& folder = thisModule().folder;
    if (folder.empty() || folder.size() + name.size() >= PATH_MAX)
        return std::nullopt;
    return folder + std::string(name);
}

std::optional<std::string> OS_getMakerFolderPath(std::string_view name)
{
    return OS_getModulePath(std::string(kMakerFolder).append(name));
}

OS_Status OS_getAppDataFolder(std::string& folder)
{
    const std::optional<std::string> home = findConfigHome();
    if (!home)
        return kIoError;
    const std::string path = *home + "/" + std::string(kMakerFolder);
    if (!makeFolder(*home) || !makeFolder(path))
        return kIoError;
    folder = path;
    return kOk;
}

OS_Status OS_writeAppDataFile(std::string_view name, std::string_view content)
{
    std::string path;
    OS_TRY(OS_getAppDataFolder(path));
    path += name;

    // Written aside and renamed, so that a full disk or a second player never leaves half a file.
    std::string draft = path + ".XXXXXX";
    const int descriptor = mkstemp(draft.data());
    if (descriptor < 0)
        return kCannotOpenForWriting;
    const bool written =
        write(descriptor, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    if (close(descriptor) == 0 && written && std::rename(draft.c_str(), path.c_str()) == 0)
        return kOk;
    unlink(draft.c_str());
    return kIoError;
}

namespace {

/// A scheme is a letter and then letters, digits, "+", "-" and "." (RFC 3986, 3.1).
bool isScheme(std::string_view text)
{
    const auto isSchemeChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    };
    return !text.empty() && std::isalpha(static_cast<unsigned char>(text.front()))
           && std::ranges::all_of(text, isSchemeChar);
}

bool namesExistingFile(std::string_view path)
{
    struct stat status {};
    return stat(std::string(path).c_str(), &status) == 0;
}

/// "%" and "#" would begin an escape and a fragment in a URL, so a path carries them escaped.
void appendEscapedPath(std::string& url, std::string_view path)
{
    for (const char c : path) {
        if (c == '%')
            url += "%25";
        else if (c == '#')
            url += "%23";
        else
            url += c;
    }
}

} // namespace

std::string OS_pathToURL(std::string_view path)
{
    const size_t colon = path.find(':');
    const bool hasScheme =
        colon != std::string_view::npos && isScheme(path.substr(0, colon)) && !namesExistingFile(path);
    // "file:a.mp4" names a file of the working folder, as "a.mp4" does.
    const bool isRelativeFileURL = hasScheme && OS_equalsIgnoreCase(path.substr(0, colon + 1), kFileScheme)
                                   && colon + 1 < path.size() && path[colon + 1] != '/';
    if (path.empty() || (hasScheme && !isRelativeFileURL))
        return std::string(path);

    std::string url(kFileScheme);
    std::array<char, PATH_MAX> folder{};
    if (isRelativeFileURL) {
        path.remove_prefix(colon + 1);
        if (getcwd(folder.data(), folder.size()))
            appendEscapedPath(url, folder.data());
        if (!url.ends_with('/'))
            url += '/';
        return url.append(path); // already a URL's path, with its own escapes
    }
    if (path.front() != '/' && getcwd(folder.data(), folder.size()))
        appendEscapedPath(url, folder.data());

    // A second leading slash would read as the start of a host name.
    if (!url.ends_with('/'))
        url += '/';
    appendEscapedPath(url, path.substr(std::min(path.find_first_not_of('/'), path.size())));
    return url;
}

std::optional<std::string> OS_urlToPath(std::string_view url)
{
    if (!url.starts_with(kFileScheme))
        return std::nullopt;
    url.remove_prefix(kFileScheme.size());
    if (url.starts_with("///"))
        url.remove_prefix(2);
    return std::string(url);
}
