/*
 * Turns a movie description into a session with one channel per playable track. open parses the
 * text, opens the tracks, and serializes the initial object descriptor last, since its ES
 * descriptors carry decoder configurations that openTrack fills in. The description is shared with
 * the object-descriptor streams, which read it again when their unit is first asked for.
 */
#include "player/dmif/local/DL_MTXSession.h"

#include "general/util/UT_URL.h"
#include "player/dmif/local/DL_DescriptorWriter.h"
#include "player/dmif/local/DL_ESChannel.h"
#include "player/dmif/local/DL_ODInputStream.h"

OS_Status DL_MTXSession::open()
{
    std::string text;
    OS_TRY(m_source.readAll(text));

    // The streams of the object-descriptor tracks keep the description.
    const auto description = std::make_shared<DL_MovieDescription>();
    OS_TRY(description->parse(text));
    m_duration = description->duration;
    OS_TRY(description->checkStreams(description->iod));

    for (auto& track : description->tracks) {
        // A hint track gets no channel, but its ID still counts as known when descriptors are
        // checked.
        if (!track.isHint())
            OS_TRY(openTrack(description, track));
    }
    return description->serialize(description->iod, m_iod);
}

OS_Status DL_MTXSession::openTrack(const std::shared_ptr<DL_MovieDescription>& description,
                                   DL_MovieDescription::Track& track)
{
    // Reports an unknown ES_ID while the session opens, instead of at the first read of the
    // stream.
    for (const auto& od : track.objectDescriptors)
        OS_TRY(description->checkStreams(od));
    for (auto& ipmp : track.ipmpDescriptors) {
        // DL_ODInputStream expects absolute URLs, so this must come before the stream reads the
        // files.
        if (!ipmp.dataFile.empty())
            ipmp.dataFile = UT_resolveURL(ipmp.dataFile, getURL());
    }

    // Held as a double so that the divisions below keep fractions: an offset of 2500 at 1000 per
    // second is 2.5 seconds.
    const double timeScale = description->timeScale;
    // The description's duration is the presentation's: no stream plays past it.
    const DL_ESChannel::Timing timing = {.duration = track.duration != 0 ? track.duration / timeScale : -1.0,
                                         .startOffset = track.offset / timeScale,
                                         .presentationEnd = description->duration};
    auto channel = std::make_unique<DL_ESChannel>();
    UT_StreamInfo stream;
    // A track with object descriptors has its stream generated from them, and its media file is
    // not used.
    if (track.objectDescriptors.empty()) {
        const auto path = UT_resolveURLToLocalPath(track.mediaFile, getURL());
        if (!path)
            return kBadURL;
        channel->setName(track.mediaFile);
        OS_TRY(channel->open(*path, track.id, timing, stream));
    } else {
        channel->setName("od track");
        OS_TRY(
            channel->open(std::make_unique<DL_ODInputStream>(description, track), track.id, timing, stream));
    }
    // Needed by every ES descriptor written for this track, in the initial object descriptor or in
    // an object-descriptor stream.
    track.decoderConfig = DL_MakeDecoderConfig(stream);
    m_channels.push_back(std::move(channel));
    return kOk;
}
