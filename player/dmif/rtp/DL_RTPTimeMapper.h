#pragma once

#include "player/dmif/rtp/DL_OCRFreezer.h"
#include "player/dmif/rtp/DL_TimeMath.h"

#include <cstdint>

/// The media clock of one network stream: it maps the session's clock to the stream's time scale through one
/// reference pair, less the time that an attached freezer held it. Every call needs the dispatcher's lock.
class DL_RTPTimeMapper {
public:
    DL_RTPTimeMapper(uint32_t esId, uint32_t clockRate, uint32_t timeScale)
        : m_esId(esId), m_clockRate(clockRate), m_timeScale(timeScale)
    {}

    [[nodiscard]] uint32_t getESID() const { return m_esId; }

    /// The freezer is borrowed; null detaches it.
    void setFreezer(DL_OCRFreezer* freezer) { m_freezer = freezer; }

    /// Makes the clock show `seconds` at `clockTime`. Without `newPosition` (the play flag) a frozen clock
    /// goes on from where it stopped instead.
    void setReferenceSeconds(uint32_t clockTime, double seconds, bool newPosition);

    void setReference(uint32_t clockTime, int64_t mediaTime);

    /// Moves the clock by `ticks` of media time from now on, frozen or not.
    void shift(int64_t ticks) { m_referenceMediaTime = DL_clampTime(m_referenceMediaTime + ticks); }

    [[nodiscard]] int64_t toMediaTime(uint32_t clockTime) const;

    /// Tells the freezer how late a packet came.
    void noteArrival(uint32_t clockTime, int64_t mediaTime);

    [[nodiscard]] bool isFrozen(uint32_t clockTime) const
    {
        return m_freezer && m_freezer->isFrozen(clockTime);
    }

private:
    uint32_t m_esId;
    uint32_t m_clockRate;
    uint32_t m_timeScale;
    uint32_t m_referenceClockTime = 0;
    int64_t m_referenceMediaTime = 0;
    DL_OCRFreezer* m_freezer = nullptr;
};
