#pragma once

#include "general/os/OS_Mutex.h"
#include "player/dmif/DL_Channel.h"

#include <memory>
#include <mutex>

/// The channel that the media layer holds while a DL_ReopeningSession exchanges the one behind it.
///
/// That happens on an I/O thread, so each call takes a counted reference to its target. The target is called
/// with this object unlocked: it takes its dispatcher's lock, under which the exchange takes ours.
class DL_ReopeningChannel final : public DL_Channel {
public:
    explicit DL_ReopeningChannel(std::shared_ptr<DL_Channel> target)
        : m_esId(target->getESID()),
          m_decoderSpecificInfo(target->getDecoderSpecificInfo().begin(),
                                target->getDecoderSpecificInfo().end()),
          m_target(std::move(target))
    {}

    [[nodiscard]] std::shared_ptr<DL_Channel> target() const
    {
        const std::scoped_lock lock(m_mutex);
        return m_target;
    }

    void setTarget(std::shared_ptr<DL_Channel> target)
    {
        const std::scoped_lock lock(m_mutex);
        m_target.swap(target);
    }

    OS_Status nextAccessUnit(DL_Packet*& unit) override { return target()->nextAccessUnit(unit); }
    void releaseAccessUnit(DL_Packet* unit) override { target()->releaseAccessUnit(unit); }
    OS_Status getBufferedTimeRange(DL_TimeRange& range) override
    {
        return target()->getBufferedTimeRange(range);
    }
    OS_Status skipToRandomAccessPoint(int64_t time, int64_t& newTime) override
    {
        return target()->skipToRandomAccessPoint(time, newTime);
    }
    int64_t getMediaTimeAt(int64_t milliseconds) override { return target()->getMediaTimeAt(milliseconds); }
    uint32_t getTimeScale() const override { return target()->getTimeScale(); }
    uint32_t getESID() const override { return m_esId; }
    double getDuration() const override { return target()->getDuration(); }
    bool isAttached() const override { return target()->isAttached(); }
    std::span<const uint8_t> getDecoderSpecificInfo() const override { return m_decoderSpecificInfo; }
    OD_StreamType getStreamType() const override { return target()->getStreamType(); }
    uint32_t getVersionId() const override { return target()->getVersionId(); }
    std::string getName() const override { return target()->getName(); }
    DL_ChannelStatistics getStatistics() override { return target()->getStatistics(); }

    // What the session has to repeat for a new target.
    DL_ChannelSetup lastSetup;
    bool wasOpened = false;

private:
    uint32_t m_esId;
    std::vector<uint8_t> m_decoderSpecificInfo; ///< A copy, since the bytes must outlive any one target.
    mutable OS_Mutex m_mutex;
    std::shared_ptr<DL_Channel> m_target;
};
