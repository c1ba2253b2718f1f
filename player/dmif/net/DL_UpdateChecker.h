#pragma once

#include "player/dmif/net/DL_IODispatcher.h"
#include "player/dmif/net/DL_TextProtocol.h"

#include <memory>
#include <string>

/// Fetches the front page of the update server, when the previous attempt is four days old, and writes it to
/// the log. It works beside an RTSP connection, on that connection's dispatcher, and fails quietly.
///
/// The server is the configuration key "network.autoUpdate.host"; without one nothing happens at all.
class DL_UpdateChecker final : public DL_IOEventHandler {
public:
    /// The request goes through the proxy unless its host is empty, and leaves through the same interface as
    /// `addressSource` unless that is null.
    DL_UpdateChecker(DL_IODispatcher& dispatcher, std::string_view proxyHost, uint32_t proxyPort,
                     const DL_IOHandle* addressSource);

    void handleIOEvent(DL_IOHandle& handle, OS_Status status) override;

    /// Whether a request is under way.
    [[nodiscard]] bool isRunning() const { return m_handle != nullptr; }

private:
    OS_Status connect(std::string_view host, uint32_t port, const DL_IOHandle* addressSource);
    OS_Status sendRequest();
    OS_Status readAnswer();
    void finish();
    static void show(std::string_view text);

    DL_IODispatcher& m_dispatcher;
    std::unique_ptr<DL_IOHandle> m_handle;
    std::string m_unsentRequest;
    DL_HTTPAnswer m_answer;
};
