#pragma once

#include "player/media/ML_MediaObject.h"

#include <string>

/// Makes the built-in BIFS decoder known, as a client does.
void registerBIFSDecoder();

/// A local MP4 file of one track, playing without a presenter. Throws when it cannot be played.
class PlayingFile {
public:
    static constexpr const char* kVideo = "od:3";
    static constexpr const char* kAudio = "od:4";

    PlayingFile(const std::string& path, const char* track);

    /// Stops, and plays on from the time.
    void playFrom(double time);

    ML_MediaHandle root;
    ML_MediaHandle track;
};
