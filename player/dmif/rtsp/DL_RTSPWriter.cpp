/*
 * Serialises RTSP requests into one string and pushes it to the socket, in order. What the socket
 * leaves over stays in that string, and the handle's write event drains it further. An error on
 * either path drops the waiting text before the reader hears of it.
 */
#include "player/dmif/rtsp/DL_RTSPWriter.h"

#include "general/os/OS_Debug.h"
#include "general/util/UT_Text.h"
#include "player/dmif/rtsp/DL_RTSPReader.h"

void DL_RTSPWriter::setIOHandle(DL_IOHandle* handle)
{
    if (m_ioHandle)
        m_ioHandle->clearIOHandler(DL_IOHandle::WRITE);
    m_ioHandle = handle;
    m_unsent.clear();
}

void DL_RTSPWriter::sendRequests(std::span<const DL_RTSPRequest> requests)
{
    if (!requests.empty())
        report(OS_guarded([&] { return writeOrQueue(requests); }));
}

void DL_RTSPWriter::handleIOEvent(DL_IOHandle& /*handle*/, OS_Status status)
{
    report(status != kOk ? status : OS_guarded([this] { return drain(); }));
}

OS_Status DL_RTSPWriter::writeOrQueue(std::span<const DL_RTSPRequest> requests)
{
    if (!OS_ASSERT(m_ioHandle))
        return kRTSPBrokenConnection;

    UT_GrowableOutputBuffer text;
    for (const DL_RTSPRequest& request : requests)
        request.write(text);
    OS_TRY(text.getError());

    // Must be read before the new text is appended. If older bytes wait, the write handler is
    // already set and will send these after them.
    const bool isWaitingForRoom = !m_unsent.empty();
    m_unsent += text.text();
    return isWaitingForRoom ? kOk : drain();
}

OS_Status DL_RTSPWriter::drain()
{
    size_t written = 0;
    OS_TRY(m_ioHandle->write(UT_asBytes(m_unsent), written));
    m_unsent.erase(0, written);
    return m_ioHandle->setIOHandler(DL_IOHandle::WRITE, m_unsent.empty() ? nullptr : this);
}

void DL_RTSPWriter::report(OS_Status status)
{
    if (status == kOk)
        return;
    // A broken socket is always ready; waiting for it any longer would spin.
    setIOHandle(m_ioHandle);
    // Stays last, since this object may be gone afterwards.
    m_reader.failRequest(status);
}
