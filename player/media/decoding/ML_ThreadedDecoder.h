#pragma once

#include "player/media/decoding/ML_AccessUnitSource.h"
#include "player/media/decoding/ML_DecodingThread.h"
#include "player/media/decoding/ML_MediaDecoder.h"

#include <atomic>

/// Runs a slow decoder on the decoding thread. A decode never waits: it gives the result of the last pass,
/// or kNoData while one is pending, and asks for the next.
///
/// The host thread fetches each unit from the stream's source, and this object lends it on to the inner
/// decoder, which gives it back from the decoding thread. The request, the held unit and the result belong
/// to the decoding thread while m_pending is set and to the host thread while it is clear; whatever else
/// the host wants of the inner decoder it does under the thread's mutex.
class ML_ThreadedDecoder final : public ML_MediaDecoder,
                                 private ML_AccessUnitSource,
                                 private ML_DecodingThread::Client {
public:
    explicit ML_ThreadedDecoder(std::unique_ptr<ML_MediaDecoder> inner) : m_inner(std::move(inner)) {}
    ~ML_ThreadedDecoder() override { m_thread->remove(*this); }

    OS_Status open(const OD_ESDescriptor& esd, ML_AccessUnitSource& source,
                   const ML_DecoderContext& context) override;
    void close() override;
    OS_Status start() override;
    OS_Status stop() override;
    OS_Status decode(double time, uint32_t flag, UT_DecodedUnit& decoded) override;
    OS_Status getProperty(uint32_t id, void* buffer, uint32_t size, uint32_t* outSize) override;
    OS_Status setProperty(uint32_t id, const void* buffer, uint32_t size) override;
    [[nodiscard]] const char* getName() const override { return m_inner->getName(); }

private:
    void decodeIfPending() override;
    void cancel();

    OS_Status fetchAccessUnit(double time, uint32_t flag, ML_AccessUnit& unit) override;
    void releaseAccessUnit(DL_Packet* handle) override;
    uint32_t getTimeScale() const override { return m_source->getTimeScale(); }
    uint32_t getDeliveredCount() const override { return m_deliveredCount; }
    int64_t getCurrentCTS() const override { return m_source->getCurrentCTS(); }
    uint32_t getVersionId() const override { return m_versionId; }
    double getFrameDuration() const override { return m_source->getFrameDuration(); }

    std::shared_ptr<ML_DecodingThread> m_thread = ML_DecodingThread::getInstance();
    std::unique_ptr<ML_MediaDecoder> m_inner;
    ML_AccessUnitSource* m_source = nullptr;
    uint32_t m_versionId = 0;
    uint32_t m_deliveredCount = 0;

    std::atomic<bool> m_pending = false;
    double m_requestedTime = 0.0;
    uint32_t m_requestedFlag = 0;
    OS_Status m_fetchStatus = kNoData; ///< kOk exactly while m_unit is held.
    ML_AccessUnit m_unit;
    OS_Status m_lastResult = kNoData;
    UT_DecodedUnit m_decoded;
};
