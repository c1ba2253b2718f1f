#pragma once

#include "lumisto/status_messages.h"

#include <stdexcept>
#include <string>

/// Ends the program with exit status 1 and its text on standard error.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Ends the program with exit status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline void check(OS_Status status)
{
    if (status == kOk)
        return;
    std::string message = OS_getErrorString(status);
    if (status == kMP4InvalidMedia) {
        message += "; the player needs MPEG-4 video, AAC and an initial object descriptor, as written by: "
                   "ffmpeg -i INPUT -c:v mpeg4 -q:v 3 -c:a aac -skip_iods 0 OUTPUT.mp4";
    }
    throw Failure(message);
}
