/*
 * Asks the channels in index order for a picture size until one gives it or the list ends.
 */
#include "player/dmif/DL_Session.h"

#include "player/dmif/DL_VideoSize.h"

bool DL_Session::detectVideoSize(uint32_t& width, uint32_t& height)
{
    for (size_t i = 0; const DL_Channel* channel = getChannelAt(i); ++i) {
        if (DL_DetectVideoSize(*channel, width, height))
            return true;
    }
    return false;
}
