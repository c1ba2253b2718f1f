#pragma once

#include "lumisto/status.h"

#include <cstdint>
#include <span>

struct DL_Packet;

/// One whole access unit on loan. Its bytes last until the handle is released.
struct ML_AccessUnit {
    DL_Packet* handle = nullptr;
    std::span<const uint8_t> data;
    int64_t dts = 0; ///< In ticks of the stream's time scale, as is cts.
    int64_t cts = 0;
    bool isRandomAccessPoint = false;
};

/// Where a decoder gets its input.
class ML_AccessUnitSource {
public:
    /// Lends out the next access unit if it is due at the time (seconds); else kNoData, kEndOfStream or an
    /// error. The unit must be released before the next is fetched.
    virtual OS_Status fetchAccessUnit(double time, uint32_t flag, ML_AccessUnit& unit) = 0;
    /// A null handle is ignored.
    virtual void releaseAccessUnit(DL_Packet* handle) = 0;

    /// Ticks per second.
    [[nodiscard]] virtual uint32_t getTimeScale() const = 0;
    /// Units lent out since the last start.
    [[nodiscard]] virtual uint32_t getDeliveredCount() const = 0;
    /// The CTS of the unit that waits to become due, or -1.
    [[nodiscard]] virtual int64_t getCurrentCTS() const = 0;
    [[nodiscard]] virtual uint32_t getVersionId() const = 0;
    /// The shortest step between composition times so far, in seconds.
    [[nodiscard]] virtual double getFrameDuration() const = 0;

protected:
    ~ML_AccessUnitSource() = default;
};
