#pragma once

#include "player/dmif/net/DL_IOHandle.h"
#include "player/dmif/rtsp/DL_RTSPMessage.h"

#include <span>
#include <string>

class DL_RTSPReader;

/// Writes requests to an RTSP connection, and keeps what the socket does not take until it is ready again.
/// Every call needs the dispatcher's lock.
///
/// A failure goes to the reader, whose handlers may destroy the writer before the call returns.
class DL_RTSPWriter final : public DL_IOEventHandler {
public:
    explicit DL_RTSPWriter(DL_RTSPReader& reader) : m_reader(reader) {}
    ~DL_RTSPWriter() override { setIOHandle(nullptr); }

    /// The handle is borrowed and may be null. What was waiting is dropped.
    void setIOHandle(DL_IOHandle* handle);

    void sendRequest(const DL_RTSPRequest& request) { sendRequests({&request, 1}); }
    void sendRequests(std::span<const DL_RTSPRequest> requests);

    void handleIOEvent(DL_IOHandle& handle, OS_Status status) override;

private:
    OS_Status writeOrQueue(std::span<const DL_RTSPRequest> requests);
    OS_Status drain();
    void report(OS_Status status);

    DL_RTSPReader& m_reader;
    DL_IOHandle* m_ioHandle = nullptr;
    std::string m_unsent;
};
