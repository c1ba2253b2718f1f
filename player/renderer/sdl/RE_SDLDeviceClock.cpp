#include "player/renderer/sdl/RE_SDLDeviceClock.h"

#include "player/renderer/sdl/RE_SDLAudioConverter.h"

#include <algorithm>
#include <cmath>

namespace {

/// How much of the difference between a request's time and the time foreseen for it is taken at once.
constexpr double kTimeGain = 0.3;

/// The rate is measured over at least this long. A request this many buffers away from its time follows a
/// pause, or a stall of the system, rather than the device's pace, and starts the measurement again.
constexpr double kShortestMeasurement = 0.4;
constexpr double kLostBuffers = 3;
constexpr double kSlowestPace = 0.25;
constexpr double kFastestPace = 4;

} // namespace

void RE_SDLDeviceClock::tick(double now, int frames)
{
    const double buffer = m_frames / framesPerSecond();
    if (!m_running || frames != m_frames || std::abs(now - next()) > kLostBuffers * buffer)
        return restart(now, frames);
    const double foreseen = next();
    m_current = foreseen + kTimeGain * (now - foreseen);
    m_lastRequest = now;
    m_framesSinceStart += m_frames;
}

void RE_SDLDeviceClock::restart(double now, int frames)
{
    m_running = true;
    m_frames = std::max(frames, 1);
    m_current = m_start = m_lastRequest = now;
    m_framesSinceStart = 0;
}

bool RE_SDLDeviceClock::isMeasured() const
{
    return m_running && m_lastRequest - m_start >= kShortestMeasurement;
}

// From the requests' own times: the smoothed ones lag behind a device whose pace is not yet known, by as much
// as the pace is off, and would make a device that is fast seem slower than it is.
double RE_SDLDeviceClock::framesPerSecond() const
{
    constexpr double kNominal = kSDLOutputFormat.rate;
    const double elapsed = m_lastRequest - m_start;
    if (!isMeasured())
        return kNominal;
    return std::clamp(m_framesSinceStart / elapsed, kNominal * kSlowestPace, kNominal * kFastestPace);
}
