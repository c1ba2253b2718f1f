#pragma once

#include "general/util/UT_InputStream.h"
#include "player/dmif/local/DL_MovieDescription.h"

#include <memory>
#include <vector>

/// The object-descriptor stream of a track of a movie description: one access unit, at time 0, that announces
/// the track's IPMP descriptors and object descriptors.
///
/// The unit describes other tracks' streams, so it is built at the first read, when those have been opened.
class DL_ODInputStream final : public UT_InputStream {
public:
    /// `track` is one of the description's, whose IPMP data files are named by absolute URLs.
    DL_ODInputStream(std::shared_ptr<const DL_MovieDescription> description,
                     const DL_MovieDescription::Track& track)
        : m_description(std::move(description)), m_track(track)
    {}

    OS_Status open(UT_StreamInfo& info) override;
    /// Fails with the status of a data file that cannot be read, and with kInternalError when the descriptors
    /// are too long for the format.
    OS_Status nextAccessUnit(UT_StreamUnit& unit) override;
    OS_Status seek(uint64_t time, uint64_t& actualTime) override;
    void close() override {}
    OS_Status nextTimeStamp(int64_t& time) override;

private:
    OS_Status buildUnit();

    std::shared_ptr<const DL_MovieDescription> m_description;
    const DL_MovieDescription::Track& m_track;
    std::vector<uint8_t> m_unit;
    bool m_delivered = false;
};
