#include "host/PlayerLibrary.h"
#include "host/Documents.h"

#include "host/Failure.h"
#include "host/LibraryLog.h"
#include "host/Settings.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr const char* kConfigVariable = "MPEG4_CONFIG";

/// The library takes its configuration from one file, in which the first line of a key wins. So this points
/// it at a file in memory that has the given lines in front of those that it would have read.
void prependConfiguration(std::string lines, const std::string& usual)
{
    lines += usual;
    const int file = memfd_create("mpeg4.cfg", MFD_CLOEXEC);
    if (file < 0 || write(file, lines.data(), lines.size()) != std::ssize(lines))
        throw Failure("cannot pass the configuration to the player");
    setenv(kConfigVariable, ("/proc/self/fd/" + std::to_string(file)).c_str(), 1);
}

/// A configuration that MPEG4_CONFIG names and that cannot be read is said once, and the shipped one serves,
/// so that the library's own defaults (every line of every level) do not fill the terminal.
std::string readUsualConfiguration(const std::filesystem::path& libraryFolder)
{
    const std::filesystem::path shipped = libraryFolder / "Quorvan/mpeg4.cfg";
    const char* chosen = std::getenv(kConfigVariable);
    std::ifstream usual(chosen ? std::filesystem::path(chosen) : shipped);
    if (chosen && !usual) {
        std::fprintf(stderr,
                     "lumisto-play: %s names %s, which cannot be read (%s); the shipped settings apply\n",
                     kConfigVariable, chosen, std::strerror(errno));
        usual.open(shipped);
    }
    return {std::istreambuf_iterator<char>(usual), {}};
}

bool choosesErrorOutput(const Options& options, const std::string& configuration)
{
    return std::ranges::any_of(options.properties,
                               [](const auto& setting) { return setting.first == "error.output"; })
           || configuration.starts_with("error.output=")
           || configuration.find("\nerror.output=") != std::string::npos;
}

std::unique_ptr<LibraryLog> g_log;
decltype(&CL_Client_Setup) g_setup = nullptr;

} // namespace

void loadPlayerLibrary(const Options& options)
{
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "lib";

    // The media file library logs each failure at every level that it passes on its way up, which tells a
    // developer where it began; a user is better served by the one line that the host makes of the status.
    // The user's settings come first, so that they win over those of the host.
    std::string lines;
    for (const auto& [key, value] : options.properties)
        if (!Settings::isProperty(key))
            lines.append(key).append("=").append(value).append("\n");
    if (options.verbose)
        lines += "trace.on=*\nwarning.on=*\ninfo.on=*\nerror.on=* mp4err\n";
    else
        lines += "error.off=* mp4err\n";
    if (options.step) // every picture must be there, in the very frame in which it is due
        lines += "media.threadedDecoder=false\nmedia.autoSkip=false\n";
    const std::string usual = readUsualConfiguration(folder);
    // A user who sends the errors elsewhere gets them as the library writes them.
    if (!choosesErrorOutput(options, usual)) {
        g_log = std::make_unique<LibraryLog>(options.source);
        lines += g_log->configurationLines(options.verbose);
    }
    prependConfiguration(lines, usual);

    void* library = dlopen((folder / "liblmsmp4core.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    void* setup = library ? dlsym(library, "CL_Client_Setup") : nullptr;
    if (!setup)
        throw Failure(dlerror());
    g_setup = reinterpret_cast<decltype(&CL_Client_Setup)>(setup);
}

void setUpPlayer(CL_HostBlock& block)
{
    block.version = CL_INTERFACE_VERSION;
    check(g_setup(&block));
}

void namePresentation(const std::string& source)
{
    if (g_log)
        g_log->setSource(source);
}

void flushPlayerMessages()
{
    if (g_log)
        g_log->flush();
}

void refuseAnEmptyScene()
{
    if (!g_log)
        return;
    g_log->flush();
    if (g_log->hasReadNoScene())
        throw Failure("no node could be read from it; " + documentPath("text-scenes.md")
                      + " shows what a scene holds");
}

std::string takeScenelessReason()
{
    return g_log ? g_log->takeScenelessReason() : std::string();
}

std::string takeCutShortReason()
{
    return g_log ? g_log->takeCutShortReason() : std::string();
}

namespace {

/// Twice a setting of megabytes, and at least one, written as a setting is.
std::string twiceTheMegabytes(const std::string& megabytes)
{
    const double twice = std::max(2 * std::strtod(megabytes.c_str(), nullptr), 1.0);
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), twice == std::floor(twice) ? "%.0f" : "%.3g", twice);
    return text.data();
}

} // namespace

void refuseAFullScene(bool flush)
{
    if (!g_log)
        return;
    if (flush)
        g_log->flush();
    if (const std::string megabytes = g_log->getFullSceneMegabytes(); !megabytes.empty())
        throw Failure("its nodes take more than the " + megabytes
                      + " MB that scene.maxMemory allows; give them more, as with --set scene.maxMemory="
                      + twiceTheMegabytes(megabytes));
}

std::vector<UndecodableStream> takeUndecodableStreams(bool flush)
{
    if (!g_log)
        return {};
    if (flush)
        g_log->flush();
    return g_log->takeUndecodableStreams();
}
