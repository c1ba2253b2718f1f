/*
 * Opens a child media object for each MPEG-J stream when its descriptor arrives and lets go of it
 * when the descriptor is removed. In between, step() polls the children: one still opening is kept
 * for the next step, one that has opened is started and decoded, and one that failed is dropped.
 */
#include "player/media/ML_MPEGJHandler.h"

#include "general/os/OS_Debug.h"
#include "general/util/UT_Text.h"

namespace {

/// Another stream of the descriptor may have become the primary one. Its output would go to nobody, and a
/// scene could name itself again, without end.
OS_Status getOpenStatus(const ML_MediaObject& media)
{
    OS_TRY(media.getStatus());
    return media.getStreamType() == OD_StreamType::kMPEGJ ? kOk : kNoGoodStreams;
}

void play(ML_MediaObject& media, double time)
{
    const OS_Status playStatus = media.getPlayStatus();
    // Reached at each step until the clock runs; start() ignores the repeats.
    if (playStatus == kNotReady)
        media.start();
    if (playStatus != kOk)
        return;
    UT_DecodedUnit nothing;
    const OS_Status status = media.decode(time, nothing);
    // End of stream and no data are normal outcomes of polling, so they are not logged.
    if (status != kOk && status != kEndOfStream && status != kNoData)
        OS_LOG_WARNING("", "Error reading MPEG-J stream %d", status);
}

} // namespace

void ML_MPEGJHandler::odAdded(OD_ODSet&, const OD_ObjectDescriptor& od)
{
    for (const OD_ESDescriptor& esd : od.getESDs()) {
        if (esd.decoderConfig.streamType != OD_StreamType::kMPEGJ)
            continue;
        ML_MediaHandle child;
        if (const OS_Status status = m_media.openChild(UT_format("od:%d", od.objectDescriptorID), child);
            status != kOk) {
            OS_LOG_WARNING("", "Failed to create child MPEG-J media for OD %d: %d", od.objectDescriptorID,
                           status);
            return;
        }
        m_applications.push_back({&od, std::move(child)});
    }
}

void ML_MPEGJHandler::odRemoved(OD_ODSet&, const OD_ObjectDescriptor& od)
{
    std::erase_if(m_applications,
                  [&](const Application& application) { return application.descriptor == &od; });
}

void ML_MPEGJHandler::step(double time)
{
    for (size_t index = 0; index < m_applications.size();) {
        // The copy holds its own handle, which keeps the media object alive through play() and the
        // log even if the entry goes.
        const Application application = m_applications[index];
        const OS_Status status = getOpenStatus(*application.media);
        if (status == kOk)
            play(*application.media, time);
        if (status == kOk || status == kNotReady) {
            ++index;
            continue;
        }
        OS_LOG_WARNING("", "Failed to create child MPEG-J media %d: %d",
                       application.descriptor->objectDescriptorID, status);
        // The index stays put, since the next entry moves into this place.
        m_applications.erase(m_applications.begin() + static_cast<ptrdiff_t>(index));
    }
}
