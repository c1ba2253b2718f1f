#pragma once

#include "player/media/ML_MediaObject.h"
#include "player/media/od/OD_ODSet.h"

#include <vector>

/// Plays the MPEG-J streams of a presentation. No node refers to them: an application runs from the arrival
/// of its object descriptor until its removal. Owned by the media object whose descriptors it watches.
class ML_MPEGJHandler final : private OD_ODSetListener {
public:
    /// Both must outlive the handler.
    ML_MPEGJHandler(ML_MediaObject& media, OD_ODSet& descriptors) : m_media(media), m_descriptors(descriptors)
    {}
    ML_MPEGJHandler(const ML_MPEGJHandler&) = delete;
    ML_MPEGJHandler& operator=(const ML_MPEGJHandler&) = delete;
    ~ML_MPEGJHandler() override { m_descriptors.removeListener(*this); }

    void attach() { m_descriptors.addListener(*this); }

    /// Starts the streams that have opened, decodes what is due, and drops those that failed.
    void step(double time);

private:
    struct Application {
        const OD_ObjectDescriptor* descriptor;
        ML_MediaHandle media;
    };

    void odAdded(OD_ODSet&, const OD_ObjectDescriptor& od) override;
    void odRemoved(OD_ODSet&, const OD_ObjectDescriptor& od) override;

    ML_MediaObject& m_media;
    OD_ODSet& m_descriptors;
    std::vector<Application> m_applications;
};
