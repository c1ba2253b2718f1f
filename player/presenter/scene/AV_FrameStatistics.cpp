/*
 * Adds up frames until at least a second has passed by the caller's clock, then works out the
 * rates from the time that really elapsed and starts over. The settings read in the constructor
 * decide where the result goes: to the log, with no text returned, or into a short or a detailed
 * text in the panel's markup.
 */
#include "player/presenter/scene/AV_FrameStatistics.h"

#include "general/os/OS_Config.h"
#include "general/os/OS_Debug.h"
#include "general/util/UT_Numbers.h"
#include "general/util/UT_Text.h"
#include "player/media/ML_MediaObject.h"
#include "player/renderer/RE_GraphicRenderer.h"

#include <algorithm>
#include <utility>

namespace {

constexpr double kInterval = 1;
constexpr double kKibibitsPerByte = 8.0 / 1024;
constexpr double kHighestShownRate = 25;

const char* onOrOff(bool on)
{
    return on ? "<color=0 1 0><b>on<color=0 0 0></b>" : "<color=0.8 0 0><b>off<color=0 0 0></b>";
}

} // namespace

// Only the presence of a setting counts, not its value. If both are there, the log wins, as
// countFrame() tests it first.
AV_FrameStatistics::AV_FrameStatistics()
    : m_toLog(OS_getConfig("panel.text") != nullptr), m_detailed(OS_getConfig("panel.debug") != nullptr)
{}

void AV_FrameStatistics::restart(double time)
{
    m_since = time;
    m_frameCount = 0;
    m_drawnCount = 0;
    m_bytesReceived = 0;
}

std::optional<std::string> AV_FrameStatistics::countFrame(double time, bool drawn,
                                                          RE_GraphicRenderer& graphics, ML_MediaObject& media,
                                                          const Status& status)
{
    ++m_frameCount;
    m_drawnCount += drawn ? 1 : 0;
    const double elapsed = time - m_since;
    // Also keeps the divisions below from a zero or negative time.
    if (elapsed < kInterval)
        return std::nullopt;

    m_since = time;
    // Reads the count and clears it in one step. 50 drawn frames in 1.25 seconds give 40, which
    // the short text shows as 25.0 and the detailed one in full.
    const double drawnRate = std::exchange(m_drawnCount, 0) / elapsed;
    const double totalRate = std::exchange(m_frameCount, 0) / elapsed;
    // One noteCleared() marks the whole interval, however many frames followed it.
    const bool cleared = std::exchange(m_cleared, false);
    if (m_toLog) {
        OS_LOG_INFO("statistics", "%s fps = %g (%g) #t=%d", cleared ? ":-|" : ":-)", drawnRate, totalRate,
                    graphics.takeTriangleCount());
        return std::nullopt;
    }

    const int bitRate = takeBitRate(media, elapsed);
    if (!m_detailed) {
        return UT_format("<color=0 0 0> fps:<b><color=1 1 1>%.1f</b><color=0 0 0> ch:<color=1 1 1><b>%d"
                         "<color=0 0 0></b> br:<color=1 1 1><b>%d",
                         std::min(drawnRate, kHighestShownRate), status.mediaCount, bitRate);
    }
    return UT_format("<b>%s</b> <color=0 0 0> fps: <b><color=1 1 1>%.1f<color=0 0 0></b> (%.1f)"
                     " #ch:<color=1 1 1><b>%d<color=0 0 0></b> bps:<color=1 1 1><b>%d</b><color=0 0 0>"
                     " #T:<color=1 1 1><b>%d</b><br><color=0 0 0>filter:%s fast:%s",
                     cleared ? "<color=0.8 0 0> :-|" : "<color= 0 0.8 0> :-)", drawnRate, totalRate,
                     status.mediaCount, bitRate, graphics.takeTriangleCount(),
                     onOrOff(status.textureFiltering), onOrOff(status.fastMode));
}

int AV_FrameStatistics::takeBitRate(ML_MediaObject& media, double elapsed)
{
    const uint64_t before = m_bytesReceived;
    if (media.read<kPropertyBytesReceived>(m_bytesReceived) != kOk)
        OS_LOG_WARNING(nullptr, "failed to get bytes received");
    // A count that has not grown, or has started again from a lower value, gives 0; the unsigned
    // difference below would wrap. The new count is the base for the next interval.
    if (m_bytesReceived <= before)
        return 0;
    // 128000 bytes in 2 seconds make 128000 * 8 / 1024 / 2 = 500.
    return UT_saturate<int>(static_cast<double>(m_bytesReceived - before) * kKibibitsPerByte / elapsed);
}
