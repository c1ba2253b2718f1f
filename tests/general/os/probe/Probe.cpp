// The configuration and the log are set up once in a process, so their tests start this program.
// It carries out its arguments in order and prints one line for each question.

#include "general/os/OS_Config.h"
#include "general/os/OS_Debug.h"
#include "general/os/OS_Library.h"

#include <cstdio>
#include <thread>
#include <vector>

namespace {

void logFromManyThreads()
{
    std::vector<std::jthread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([] { OS_LOG_INFO("thread", "started"); });
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const auto [command, rest] = OS_splitSetting(argv[i]);
        const std::string argument(rest);
        OS_Library library;
        if (command == "get")
            std::printf("[%s]\n", OS_getConfig(argument, "absent"));
        else if (command == "load")
            std::printf("%u\n", OS_loadLibrary(argument, library));
        else if (command == "warn")
            OS_logWarning(argument.empty() ? nullptr : argument.c_str(), "dir/OS_Utils.cpp", 7, "%d%% %s\r\n",
                          100, "%s");
        else if (command == "long")
            OS_LOG_ERROR("long", "%5000s", "end");
        else if (command == "threads")
            logFromManyThreads();
    }
    return 0;
}
