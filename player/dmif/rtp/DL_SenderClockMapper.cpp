/*
 * Turns a sender's NTP time into local ticks by one reference pair, whose offset later updates
 * nudge or, after a jump, replace.
 */
#include "player/dmif/rtp/DL_SenderClockMapper.h"

#include <cmath>

namespace {

constexpr double kDriftSeconds = 0.25;
constexpr int32_t kDriftDamping = 8;
constexpr double kStepSeconds = 0.42;
constexpr int32_t kStepDamping = 2;

} // namespace

uint32_t DL_SenderClockMapper::map(uint64_t ntpTime) const
{
    const uint64_t elapsed = ntpTime - m_reference.value_or(0);
    // The product may wrap: bits 32 to 63 are the ticks modulo 2^32.
    return m_offset + static_cast<uint32_t>(elapsed * m_rate >> 32);
}

void DL_SenderClockMapper::update(uint64_t ntpTime, uint32_t ticks)
{
    const auto error = static_cast<int32_t>(map(ntpTime) - ticks);
    const double seconds = std::fabs(error) / m_rate;
    if (m_reference && seconds <= kStepSeconds) {
        // With 1000 ticks a second, an error of 80 moves the offset by 10, one of 400 by 200.
        m_offset -= static_cast<uint32_t>(error / (seconds <= kDriftSeconds ? kDriftDamping : kStepDamping));
        return;
    }
    m_reference = ntpTime;
    m_offset = ticks;
}
