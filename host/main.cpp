// lumisto-play: a window, input, and the loop that steps the player.

#include "host/Advice.h"
#include "host/Documents.h"
#include "host/Failure.h"
#include "host/Options.h"
#include "host/Playback.h"
#include "host/PlayerLibrary.h"

#include <cstdio>
#include <cstdlib>

namespace {

/// As the shell has it for a program that a signal ends.
int exitStatusOfInterruption()
{
    constexpr int kSignalled = 128;
    const int signal = Playback::getInterruption();
    // SIGINT, signal 2, gives 130; without a signal the result is 0.
    return signal ? kSignalled + signal : EXIT_SUCCESS;
}

} // namespace

int main(int argc, char** argv)
{
    constexpr int kBadUsage = 2;
    // Declared outside the try block because the handlers name the source. If parse throws, it
    // still has its default values.
    Options options;
    try {
        options = Options::parse(argc, argv);
        switch (options.action) {
        case Options::Action::kShowHelp:
            std::fputs(Options::kHelp, stdout);
            std::printf("\nconfiguration.md, text-scenes.md and movie-files.md are in %s\n",
                        documentPath("").c_str());
            break;
        case Options::Action::kShowVersion: std::puts("lumisto-play " LUMISTO_VERSION); break;
        // The Playback is a temporary, destroyed at the end of this statement, so the flush below
        // also covers what the library logs while it is torn down.
        case Options::Action::kPlay: Playback(options).run(); break;
        }
        flushPlayerMessages();
        return exitStatusOfInterruption();
    } catch (const UsageError& error) {
        std::fprintf(stderr, "lumisto-play: %s (see --help)\n", error.what());
        return kBadUsage;
    } catch (const Failure& failure) {
        // The reasons collected below come from the library's logged lines, so those must be out
        // first. That is also why takeUndecodableStreams is told not to flush again.
        flushPlayerMessages();
        const auto status = failure.getStatus();
        // Only a failure that carries a status is explained from what the player logged; any other
        // already has its full text.
        const std::string text = status ? explainFailure(options.source, *status,
                                                         {.undecodable = takeUndecodableStreams(false),
                                                          .sceneless = takeScenelessReason(),
                                                          .cutShort = takeCutShortReason()})
                                        : failure.what();
        std::fprintf(stderr, "lumisto-play: %s: %s\n", shownSource(options.source).c_str(), text.c_str());
        // An open that a signal cancelled fails because the user asked it to end.
        const int interrupted = exitStatusOfInterruption();
        // A signal takes precedence over the failure, so the shell sees 130 after Ctrl+C rather
        // than 1.
        return interrupted != EXIT_SUCCESS ? interrupted : EXIT_FAILURE;
    } catch (const std::exception& error) {
        flushPlayerMessages();
        std::fprintf(stderr, "lumisto-play: %s: %s\n", shownSource(options.source).c_str(), error.what());
        return EXIT_FAILURE;
    }
}
