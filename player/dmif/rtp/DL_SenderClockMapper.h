#pragma once

#include <cstdint>
#include <optional>

/// Relates a sender's wall clock, as the NTP times of its RTCP reports, to the session's clock. It follows
/// small drifts smoothly and starts over after a jump.
class DL_SenderClockMapper {
public:
    DL_SenderClockMapper(uint32_t esId, uint32_t rate) : m_esId(esId), m_rate(rate) {}

    [[nodiscard]] uint32_t getESID() const { return m_esId; }

    /// The local ticks at an NTP time (32.32 fixed-point seconds).
    [[nodiscard]] uint32_t map(uint64_t ntpTime) const;

    /// Takes note that the sender's clock showed `ntpTime` at the local time `ticks`.
    void update(uint64_t ntpTime, uint32_t ticks);

private:
    uint32_t m_esId;
    uint32_t m_rate;
    std::optional<uint64_t> m_reference;
    uint32_t m_offset = 0;
};
