#pragma once

#include "lumisto/status.h"
#include "player/dmif/net/DL_SystemClock.h"
#include "player/dmif/rtp/DL_PacketHandler.h"

#include <cstddef>
#include <optional>

/// The last stage of a receive chain: complete access units wait here, in the order they came, until the
/// media layer takes them. It decides which unit may begin a stream, and when the stream has ended.
class DL_AccessUnitBuffer final : public DL_PacketHandler {
public:
    /// Units that a depacketizer copied out of their packet lie outside the stream's bounded allocator, so
    /// the buffer has a bound of its own: twice the largest array that a channel gets.
    static constexpr size_t kDefaultByteLimit = 64 * 1024 * 1024;

    /// The oldest units are dropped while the buffer holds more than `byteLimit`.
    DL_AccessUnitBuffer(uint32_t esId, const DL_SystemClock& clock, size_t byteLimit = kDefaultByteLimit)
        : m_esId(esId), m_clock(clock), m_byteLimit(byteLimit)
    {}
    DL_AccessUnitBuffer(const DL_AccessUnitBuffer&) = delete;
    DL_AccessUnitBuffer& operator=(const DL_AccessUnitBuffer&) = delete;
    ~DL_AccessUnitBuffer() override { reset(); }

    void start(double start, double end, bool newPosition) override;
    void endOfStream() override { m_endOfStream = true; }
    bool handlePacket(DL_PacketPtr unit) override;
    void onTimer() override {}
    void reset() override;

    /// Hands out the oldest unit. Without one: kEndOfStream once the stream has ended, else kNoData.
    OS_Status takeNext(DL_PacketPtr& unit);

    /// The smallest and the largest CTS. Visits every unit.
    [[nodiscard]] DL_TimeStampRange getCTSRange() const;
    [[nodiscard]] bool isEmpty() const { return m_head == nullptr; }

    /// Drops what precedes the last random access point at or before `time` and returns its CTS; -1, with
    /// nothing dropped, when there is none.
    int64_t skipToRandomAccessPoint(int64_t time);

    /// Drops the oldest unit and marks the gap on the next one taken; false when empty.
    bool dropFirst();

private:
    [[nodiscard]] bool canBeginWith(const DL_Packet& unit) const;
    [[nodiscard]] uint32_t clockTimeOfEnd(const DL_Packet& firstUnit) const;
    void append(DL_PacketPtr unit);
    DL_PacketPtr removeFirst();

    uint32_t m_esId;
    const DL_SystemClock& m_clock;
    size_t m_byteLimit;

    double m_start = 0.0;
    double m_end = -1.0;
    bool m_endOfStream = false;
    bool m_waitingForFirst = true;
    bool m_discontinuity = false;
    std::optional<uint32_t> m_endClockTime;
    int64_t m_lastDTS = -1;

    // Owned, and linked through NextAU and PrevAU.
    DL_Packet* m_head = nullptr;
    DL_Packet* m_tail = nullptr;
    size_t m_bytes = 0;
};
