#pragma once

#include "player/dmif/net/DL_IOHandle.h"
#include "player/dmif/net/DL_TextProtocol.h"

#include <string>

/// An RTSP connection tunnelled through HTTP, which looks like an ordinary one to its user.
///
/// The server's bytes come as the endless body of the answer to a GET request. The client's go, in base64, as
/// the endless body of a POST request on a second connection. The server pairs the two by their cookie.
class DL_HTTPSocketHandle final : public DL_IOHandle {
public:
    DL_HTTPSocketHandle(DL_IODispatcher& dispatcher, std::string_view url, uint32_t sessionCookie);
    ~DL_HTTPSocketHandle() override { close(); }

    OS_Status open() override;
    OS_Status connect(std::string_view host, uint32_t port) override;
    void close() override;
    /// After a short write the caller must offer the unwritten bytes again, first.
    OS_Status write(std::span<const uint8_t> bytes, size_t& written) override;
    OS_Status read(std::span<uint8_t> buffer, size_t& count) override;
    OS_Status wait(IOType type, float seconds, bool& ready) override;
    /// Sends the GET request.
    OS_Status onConnected() override;
    [[nodiscard]] const OS_Socket& getSocket() const override { return m_postSocket; }
    [[nodiscard]] const OS_Socket* getSocketFor(IOType type, size_t which) const override;
    OS_Status setReceiveBufferSize(int bytes) override;

private:
    enum class GetState { kNotSent, kAwaitingHeader, kStreaming };

    [[nodiscard]] std::string formatRequest(const char* method, const char* headers) const;
    OS_Status readAnswerHeader(std::span<uint8_t> buffer, size_t& count);
    [[nodiscard]] bool hasPostSocket() const;

    static OS_Status sendAll(OS_Socket& socket, std::string_view text, size_t& sent);
    static OS_Status checkHTTPAnswer(std::string_view text);

    OS_Socket m_getSocket;
    OS_Socket m_postSocket;
    uint32_t m_port = 0;
    std::string m_url; ///< From its first slash on.
    uint32_t m_sessionCookie;

    GetState m_getState = GetState::kNotSent;
    DL_HTTPAnswer m_rcvHttpResp;

    bool m_firstWrite = true;
    std::string m_encodedUnsentData;
    size_t m_unsentRawCount = 0; ///< The bytes reported as unwritten, which that text already stands for.
};
