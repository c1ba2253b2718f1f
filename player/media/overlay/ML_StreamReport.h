#pragma once

#include "player/dmif/DL_ChannelStatistics.h"

#include <cstdint>
#include <string_view>

class ML_MediaObject;
class ML_MediaStream;
class ML_OverlayLine;

/// The figures of one stream at one redraw of the statistics overlay, and their two sets of columns.
class ML_StreamReport {
public:
    /// The totals from which rates are worked out. They may wrap.
    struct Counts {
        uint32_t transportBytes = 0;
        uint32_t accessUnitBytes = 0;
        uint32_t frames = 0;
    };

    static constexpr std::string_view kTrafficHeader =
        " od esid ses Kts fr Tkbs Akbs Bufk  Buft B%   CUn   AUn   SLn  RTPn   AUl   SLl  RTPl  RTPr"
        "    AUk    SLk   RTPk    Txk   time  avail    dur  SRn  SRk  RRn  RRk Mm RRprev RRnext"
        "  localSSRC remoteSSRC";
    static constexpr std::string_view kInfoHeader =
        " od esid ses Kts fr Tkbs Akbs gran    dbuf maxb aveb Prd  Ver  Bld  info";

    /// `before` are the counts of `elapsed` milliseconds ago, which is not 0.
    ML_StreamReport(const ML_MediaObject& media, const ML_MediaStream& stream, const Counts& before,
                    int64_t elapsed);

    [[nodiscard]] const Counts& getCounts() const { return m_counts; }
    [[nodiscard]] bool isIdle() const { return m_frameRate <= 0 && m_transportRate <= 0 && m_unitRate <= 0; }

    /// Each appends the columns of its header. `now` is a time of OS_getMilliseconds.
    void writeTraffic(ML_OverlayLine& line, uint64_t now) const;
    void writeInfo(ML_OverlayLine& line) const;

private:
    void writeRates(ML_OverlayLine& line) const;

    const ML_MediaObject& m_media;
    const ML_MediaStream& m_stream;
    DL_ChannelStatistics m_statistics;
    Counts m_counts;
    int64_t m_frameRate;
    int64_t m_transportRate; ///< Kilobits a second, as is the next.
    int64_t m_unitRate;
};
