#pragma once

#include <cstdint>
#include <optional>

/// Stops all stream clocks of a network session when data arrives too late, and counts the time they stood
/// still so that they go on from where they stopped.
///
/// The session owns it and its time mappers share it. All times are ticks of the session's clock, and every
/// call needs the dispatcher's lock.
class DL_OCRFreezer {
public:
    DL_OCRFreezer(uint32_t clockRate, double bufferSeconds);

    /// No further freeze starts; one that is in place stays.
    void disable() { m_enabled = false; }

    /// While frozen, `freezeTime` (when given) receives the media time in seconds of the late packet.
    [[nodiscard]] bool isFrozen(uint32_t now, double* freezeTime = nullptr) const;

    /// The ticks spent frozen up to `now`.
    [[nodiscard]] int64_t getFrozenOffset(uint32_t now) const;

    /// Reports a packet of media time `packetSeconds` that is late by `arrival - now`. A freeze that has to
    /// be resumed always has a later freeze time than the one before it; any other ends by itself.
    void check(uint32_t now, uint32_t arrival, double packetSeconds);

    /// Lets frozen clocks go on; false when there is nothing to resume. All mappers ask with the time of the
    /// same PLAY answer, and all get the same reply.
    bool resume(uint32_t now);

    /// Forgets every freeze.
    void reset();

private:
    void freezeUntil(uint32_t time);

    bool m_enabled = true;
    bool m_needsRebuffer = false;
    double m_freezeTime = 0.0;
    uint32_t m_thresholdTicks;
    int64_t m_frozenTotal = 0; ///< Counted up to m_lastTime, which may lie ahead.
    uint32_t m_lastTime = 0;
    std::optional<uint32_t> m_resumeTime;
};
