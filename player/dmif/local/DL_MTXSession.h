#pragma once

#include "player/dmif/local/DL_LocalSession.h"
#include "player/dmif/local/DL_MovieDescription.h"

#include <memory>

/// The presentation that a DL_MovieDescription assembles, from a file or from the host's data. Each track but
/// a hint track is a channel whose ES_ID is the track's ID.
class DL_MTXSession final : public DL_LocalSession {
public:
    explicit DL_MTXSession(DL_Source source) : DL_LocalSession(std::move(source)) {}

    double getDuration() const override { return m_duration; }
    std::unique_ptr<DL_Session> clone() const override { return std::make_unique<DL_MTXSession>(m_source); }

private:
    OS_Status open() override;
    OS_Status openTrack(const std::shared_ptr<DL_MovieDescription>& description,
                        DL_MovieDescription::Track& track);

    double m_duration = -1.0;
};
