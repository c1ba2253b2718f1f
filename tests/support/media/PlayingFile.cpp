/*
 * Opens a local file through the player's media objects, starts it and then opens one child as the
 * track, turning any failing status into an exception.
 */
#include "tests/support/media/PlayingFile.h"

#include "codec/Common/bifs/BI_Decoders.h"
#include "general/os/OS_Library.h"

#include <stdexcept>

namespace {

void require(OS_Status status)
{
    if (status != kOk)
        throw std::runtime_error(OS_getErrorString(status));
}

} // namespace

void registerBIFSDecoder()
{
    // A second call finds the library registered and does nothing, so each PlayingFile can call
    // this.
    if (!OS_isInternalLibrary("lmsmp4biu"))
        require(OS_registerInternalLibrary("lmsmp4biu", "ML_BIFSDecoder_Setup", ML_BIFSDecoder_Setup));
}

// Nothing here polls: a local file has to be open, and playing, at the first look.
PlayingFile::PlayingFile(const std::string& path, const char* url)
{
    registerBIFSDecoder();
    root = ML_MediaObject::openURL("file:" + path, nullptr);
    require(root->getStatus());
    playFrom(0.0);
    require(root->openChild(url, track));
}

void PlayingFile::playFrom(double time)
{
    root->stop();
    root->play(time, -1.0, 1.0f, false);
    root->start();
    // One step follows the start before the play status is checked.
    root->step(ML_MediaObject::kOwnClock);
    require(root->getPlayStatus());
}
