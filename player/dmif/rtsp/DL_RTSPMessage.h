#pragma once

#include "general/os/OS_Status.h"
#include "general/util/UT_OutputBuffer.h"
#include "general/util/UT_TextScanner.h"
#include "player/dmif/net/StringPairMap.h"

#include <optional>
#include <string>

class UT_CookieJar;

/// The start line and headers of an RTSP message (RFC 2326). It holds views into the text that it parsed, or
/// into the texts that it was built from.
class DL_RTSPMessage {
public:
    static constexpr std::string_view kVersion = "RTSP/1.0";
    /// The only request that a server may send.
    static constexpr std::string_view kRedirect = "REDIRECT";
    static constexpr uint32_t kMaxContentLength = 16 * 1024 * 1024;

    DL_RTSPMessage() = default;
    DL_RTSPMessage(const DL_RTSPMessage&) = delete;
    DL_RTSPMessage& operator=(const DL_RTSPMessage&) = delete;
    virtual ~DL_RTSPMessage() = default;

    [[nodiscard]] virtual bool isResponse() const = 0;

    /// Replaces the message by the one in `text`, which must be of this object's kind.
    OS_Status parse(std::string_view text);

    [[nodiscard]] virtual uint32_t getCSeq() const = 0;
    /// 0 without the header; nothing when it exceeds kMaxContentLength.
    [[nodiscard]] std::optional<uint32_t> getContentLength() const;

    /// The first header of that name, compared without case.
    [[nodiscard]] std::optional<std::string_view> getHeader(std::string_view name) const
    {
        return m_headers.lookup(name);
    }
    /// The number with which the header's value starts.
    [[nodiscard]] std::optional<uint32_t> getHeaderUnsigned(std::string_view name) const;

protected:
    virtual OS_Status parseResponse(UT_TextScanner& /*scanner*/) { return kRTSPBadResponse; }
    virtual OS_Status parseRequest(UT_TextScanner& /*scanner*/) { return kRTSPBadRequest; }

    void parseHeaders(UT_TextScanner& scanner);
    virtual void takeHeader(std::string_view name, std::string_view value) { m_headers.add(name, value); }

    StringPairMap m_headers;
};

class DL_RTSPResponse final : public DL_RTSPMessage {
public:
    [[nodiscard]] bool isResponse() const override { return true; }
    [[nodiscard]] uint32_t getCSeq() const override { return getHeaderUnsigned("CSeq").value_or(0); }
    [[nodiscard]] uint32_t getStatus() const { return m_status; }
    [[nodiscard]] std::string_view getReason() const { return m_reason; }

private:
    OS_Status parseResponse(UT_TextScanner& scanner) override;

    uint32_t m_status = 0;
    std::string_view m_reason;
};

class DL_RTSPRequest final : public DL_RTSPMessage {
public:
    /// A request to be parsed.
    DL_RTSPRequest() = default;
    /// A request to be written. The session id may be empty, and the jar null.
    DL_RTSPRequest(std::string_view method, std::string_view url, std::string_view session, uint32_t cseq,
                   const UT_CookieJar* cookieJar);

    [[nodiscard]] bool isResponse() const override { return false; }
    [[nodiscard]] uint32_t getCSeq() const override { return m_cseq; }
    [[nodiscard]] std::string_view getURL() const { return m_url; }
    [[nodiscard]] std::string_view getSession() const { return m_session; }

    void addHeader(std::string_view name, std::string_view value) { m_headers.add(name, value); }
    void write(UT_OutputBuffer& out) const;

private:
    OS_Status parseRequest(UT_TextScanner& scanner) override;
    void takeHeader(std::string_view name, std::string_view value) override;

    std::string_view m_method;
    std::string_view m_url;
    std::string_view m_session;
    uint32_t m_cseq = 0;
    std::optional<std::string> m_cookies;
};
