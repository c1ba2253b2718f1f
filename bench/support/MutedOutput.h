#pragma once

#include "general/os/OS_File.h"

#include <cstdio>
#include <unistd.h>

/// Keeps what the text parser writes to a standard stream out of the report, for as long as it lasts.
class MutedOutput {
public:
    explicit MutedOutput(FILE* stream = stdout) : m_stream(stream), m_saved(dup(fileno(stream)))
    {
        redirectTo(fileno(OS_fopen("/dev/null", "w").get()));
    }
    MutedOutput(const MutedOutput&) = delete;
    MutedOutput& operator=(const MutedOutput&) = delete;

    ~MutedOutput()
    {
        redirectTo(m_saved);
        close(m_saved);
    }

private:
    void redirectTo(int descriptor)
    {
        std::fflush(m_stream);
        dup2(descriptor, fileno(m_stream));
    }

    FILE* m_stream;
    int m_saved;
};
