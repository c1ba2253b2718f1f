// Stands in for libFuzzer: runs a fuzz target once on each file in the files and folders that it is given.

#include "tests/support/Files.h"

#include <cstdio>
#include <filesystem>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    LLVMFuzzerInitialize(&argc, &argv);

    std::vector<std::string> inputs;
    for (const char* argument : std::span(argv + 1, argv + argc)) {
        if (!std::filesystem::is_directory(argument)) {
            inputs.emplace_back(argument);
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(argument))
            inputs.push_back(entry.path());
    }

    for (const std::string& input : inputs) {
        std::fprintf(stderr, "%s\n", input.c_str());
        const Bytes bytes = readFile(input);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    return inputs.empty() ? 1 : 0;
}
