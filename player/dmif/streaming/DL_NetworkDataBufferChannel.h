#pragma once

#include "player/dmif/net/DL_IODispatcher.h"
#include "player/dmif/net/DL_SystemClock.h"
#include "player/dmif/rtp/DL_NetSession.h"
#include "player/dmif/rtp/DL_RTPTimeMapper.h"
#include "player/dmif/streaming/DL_NetChannel.h"

#include <atomic>
#include <mutex>

/// A stream of one access unit that is at hand, such as a "data:" URL of the initial object descriptor. The
/// unit is delivered once in the channel's life; its clock follows the session's play answers.
class DL_NetworkDataBufferChannel final : public DL_NetChannel, public DL_PlayListener {
public:
    /// Copies the bytes and borrows the rest. A session without an I/O thread gives no freezer or dispatcher.
    DL_NetworkDataBufferChannel(const DL_SystemClock& clock, std::span<const uint8_t> bytes, uint32_t esId,
                                double duration, DL_OCRFreezer* freezer = nullptr,
                                DL_IODispatcher* dispatcher = nullptr);

    OS_Status nextAccessUnit(DL_Packet*& unit) override;
    OS_Status getBufferedTimeRange(DL_TimeRange& range) override;
    OS_Status skipToRandomAccessPoint(int64_t time, int64_t& newTime) override;
    int64_t getMediaTimeAt(int64_t milliseconds) override;
    uint32_t getTimeScale() const override { return m_clock.getRate(); }
    uint32_t getESID() const override { return m_esId; }
    double getDuration() const override { return m_duration; }
    bool isAttached() const override { return m_attached; }
    std::span<const uint8_t> getDecoderSpecificInfo() const override { return {}; }
    OD_StreamType getStreamType() const override { return OD_StreamType::kUnknown; }
    uint32_t getVersionId() const override { return 0; }
    std::string getName() const override;
    DL_ChannelStatistics getStatistics() override;

    bool IsSetup() const override { return m_ocrClock.has_value(); }
    OS_Status Setup() override;
    DL_RTPTransport* GetTransport() const override { return nullptr; }
    OS_Status Attach(const DL_ChannelSetup& setup) override;
    void Detach() override { m_attached = false; }
    void Shutdown() override { m_unit.reset(); }

    OS_Status OnPlay(const DL_PlayInfo& play) override;
    void OnPlayFailed() override {}

private:
    [[nodiscard]] std::unique_lock<DL_IODispatcher> lock() const;

    const DL_SystemClock& m_clock;
    DL_OCRFreezer* m_freezer;
    DL_IODispatcher* m_dispatcher;
    uint32_t m_esId;
    double m_duration;
    DL_PacketPtr m_unit; ///< Null once delivered.
    std::optional<DL_RTPTimeMapper> m_ocrClock;
    std::atomic<bool> m_attached = false;
    float m_bufferTime = 0.0f;
};
