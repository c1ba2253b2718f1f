#pragma once

#include "general/mp4/MP4Movies.h"
#include "player/dmif/local/DL_LocalSession.h"

#include <memory>

/// A presentation in the ISO media file format, from a file or from the host's data. Each enabled track is a
/// channel whose ES_ID is the track ID.
///
/// A clone of an open session shares its movie, which stays open until the last of them is closed.
class DL_MP4Session final : public DL_LocalSession {
public:
    explicit DL_MP4Session(DL_Source source) : DL_LocalSession(std::move(source)) {}

    double getDuration() const override { return m_duration; }
    /// kMP4IoError once the file was cut short while it played, and every track has played what it held.
    OS_Status getDeliveryStatus() override;
    std::unique_ptr<DL_Session> clone() const override;
    /// True when the scene is a placeholder, which says nothing of the streams that go with it.
    bool needsAllChannels() override;

private:
    OS_Status open() override;
    void close() override;
    double limitEnd(double end) const override;

    OS_Status openMovie();
    OS_Status readDuration();
    OS_Status makeChannels();

    std::shared_ptr<MP4Movie> m_movie;
    double m_duration = -1.0;
    bool m_saidCutShort = false;
};
