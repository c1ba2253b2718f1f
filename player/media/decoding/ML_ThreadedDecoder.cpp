/*
 * Hands decode requests to the decoding thread and collects their results one call later. decode
 * takes the previous result, fetches a unit if none is held, and sets m_pending; decodeIfPending
 * then runs the inner decoder, which gets that unit through fetchAccessUnit and returns it through
 * releaseAccessUnit. m_pending passes ownership of the shared fields back and forth, so it is
 * written last on both sides.
 */
#include "player/media/decoding/ML_ThreadedDecoder.h"

#include <utility>

OS_Status ML_ThreadedDecoder::open(const OD_ESDescriptor& esd, ML_AccessUnitSource& source,
                                   const ML_DecoderContext& context)
{
    m_source = &source;
    m_versionId = source.getVersionId();
    OS_TRY(m_inner->open(esd, *this, context));
    if (const OS_Status status = m_thread->start(); status != kOk) {
        m_inner->close();
        return status;
    }
    m_thread->add(*this);
    return kOk;
}

void ML_ThreadedDecoder::close()
{
    m_pending = false;
    m_thread->remove(*this);
    // Closing comes before cancel, so a unit that the inner decoder returns while closing is
    // already marked as released and is not given back twice.
    m_inner->close();
    cancel();
}

OS_Status ML_ThreadedDecoder::start()
{
    const std::scoped_lock lock(m_thread->getMutex());
    cancel();
    // Clears a kEndOfStream too, which decode would otherwise go on returning.
    m_lastResult = kNoData;
    m_deliveredCount = 0;
    return m_inner->start();
}

OS_Status ML_ThreadedDecoder::stop()
{
    const std::scoped_lock lock(m_thread->getMutex());
    const OS_Status status = m_inner->stop();
    cancel();
    return status;
}

/// Withdraws the request and gives back the unit fetched for it. No pass may be under way.
void ML_ThreadedDecoder::cancel()
{
    m_pending = false;
    if (m_fetchStatus == kOk)
        m_source->releaseAccessUnit(m_unit.handle);
    m_fetchStatus = kNoData;
}

OS_Status ML_ThreadedDecoder::decode(double time, uint32_t flag, UT_DecodedUnit& decoded)
{
    if (m_pending)
        return kNoData;
    if (m_lastResult == kEndOfStream)
        return kEndOfStream;

    // Taking the result resets it, so it is reported once. The first decode after start gives
    // kNoData, and a later one gives the outcome of that first request.
    const OS_Status result = std::exchange(m_lastResult, kNoData);
    if (result == kOk)
        decoded = m_decoded;

    // A unit that the inner decoder has not released is still held and is offered again instead of
    // being replaced.
    if (m_fetchStatus != kOk)
        m_fetchStatus = m_source->fetchAccessUnit(time, flag, m_unit);
    m_requestedTime = time;
    m_requestedFlag = flag;
    // Set after the request is complete, because from here on the decoding thread may read the
    // request and overwrite m_decoded.
    m_pending = true;
    m_thread->wake();
    return result;
}

void ML_ThreadedDecoder::decodeIfPending()
{
    if (!m_pending)
        return;
    m_lastResult =
        OS_guarded([this] { return m_inner->decode(m_requestedTime, m_requestedFlag, m_decoded); });
    m_pending = false;
}

OS_Status ML_ThreadedDecoder::getProperty(uint32_t id, void* buffer, uint32_t size, uint32_t* outSize)
{
    // The inner decoder's last picture may be one that the caller has not had yet.
    if (id == kPropertyPreviousPicture)
        return kPropertyNotAvailable;
    const std::scoped_lock lock(m_thread->getMutex());
    return m_inner->getProperty(id, buffer, size, outSize);
}

OS_Status ML_ThreadedDecoder::setProperty(uint32_t id, const void* buffer, uint32_t size)
{
    const std::scoped_lock lock(m_thread->getMutex());
    return m_inner->setProperty(id, buffer, size);
}

OS_Status ML_ThreadedDecoder::fetchAccessUnit(double, uint32_t, ML_AccessUnit& unit)
{
    // A failed fetch on the host thread surfaces here, so the inner decoder sees the source's own
    // status. The time and flag are ignored, as the unit was already fetched with them.
    OS_TRY(m_fetchStatus);
    unit = m_unit;
    ++m_deliveredCount;
    return kOk;
}

void ML_ThreadedDecoder::releaseAccessUnit(DL_Packet* handle)
{
    m_source->releaseAccessUnit(handle);
    // Marks the unit as gone, so the next decode fetches another and cancel has nothing to
    // release.
    m_fetchStatus = kNoData;
}
