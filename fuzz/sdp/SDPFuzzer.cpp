// An SDP text, with the format parameters and control URLs of its media.

#include "general/util/UT_Text.h"
#include "player/dmif/net/DL_SDPParser.h"
#include "player/dmif/net/DL_SDPSessionDescription.h"

#include <tuple>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DL_SDPSessionDescription session;
    if (session.parseText(UT_asText({data, size})) != kOk)
        return 0;
    for (const DL_SDPMediaDescription& media : session.getMedia()) {
        // The control URL of a media may be relative, so it is resolved against that of the
        // session.
        std::ignore = UT_resolveURL(media.getControl(), session.getControl());
        if (const DL_SDPRtpMap* map = media.findRtpMap("mpeg4-generic")) {
            // The body is empty because next() does the parsing; the loop only drives the reader
            // through the whole parameter string.
            for (DL_FormatParameterReader parameters(map->fmtp); parameters.next();) {
            }
        }
    }
    return 0;
}
