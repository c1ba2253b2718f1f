#pragma once

#include "general/mp4/MP4Movies.h"
#include "player/dmif/local/DL_LocalChannel.h"

#include <atomic>
#include <memory>
#include <optional>

/// The samples of one track of a movie, in decoding order. The channel shares the movie, and so keeps it
/// open.
class DL_MP4Channel final : public DL_LocalChannel {
public:
    DL_MP4Channel(std::shared_ptr<MP4Movie> movie, MP4Track& track)
        : m_movie(std::move(movie)), m_track(track)
    {}

    /// Reads the track's description and makes its reader. Everything else needs this to have succeeded.
    OS_Status init();

    /// Whether this is a scene stream whose only access unit is one of the fixed scenes that streaming
    /// servers' movies carry to show "od:10" and "od:20".
    [[nodiscard]] bool isPlaceholderScene() const;

    void attach(const DL_ChannelSetup& setup) override;
    void detach() override;
    OS_Status play(int64_t playTime, double start, double end, double& playedStart) override;

    OS_Status nextAccessUnit(DL_Packet*& unit) override;
    void releaseAccessUnit(DL_Packet* unit) override;
    OS_Status getBufferedTimeRange(DL_TimeRange& range) override;
    OS_Status skipToRandomAccessPoint(int64_t time, int64_t& newTime) override;
    /// The duration ends at the last whole sample, or where the edits end the track when they put its samples
    /// later.
    double getDuration() const override;
    std::span<const uint8_t> getDecoderSpecificInfo() const override { return m_decoderSpecificInfo; }
    OD_StreamType getStreamType() const override { return m_streamType; }
    std::string getName() const override;

    /// Where the track ended, in seconds, when the file was cut short while it played; empty otherwise.
    [[nodiscard]] std::optional<double> getCutTime() const { return m_cutTime; }

private:
    OS_Status seek(int64_t time, int64_t& reached) override;
    OS_Status findRandomAccessPoint(int64_t time, int64_t& found) override;
    OS_Status readVersionId();

    std::shared_ptr<MP4Movie> m_movie;
    MP4Track& m_track;
    MP4Media* m_media = nullptr;
    MP4TrackReaderPtr m_reader;
    MP4Handle m_unitBytes;
    MP4Handle m_decoderSpecificInfo;
    OD_StreamType m_streamType = OD_StreamType::kUnknown;
    int64_t m_nextTime = -1;             ///< Where the reader stands.
    std::atomic<bool> m_auInUse = false; ///< The decoding thread gives units back too.
    std::optional<double> m_cutTime;
    /// Where the track ends on the presentation's time line, by its edits, in seconds; 0 when unknown.
    double m_trackEnd = 0;
    uint64_t m_mediaDuration = 0; ///< Of all its samples, in the media's time scale.
};
