/*
 * Reads and writes the start line and headers of RTSP messages. parse chooses by the first token
 * between the virtual parseResponse and parseRequest, whose base versions fail, so a message of
 * the wrong kind ends in an error status. Both overrides read their start line and then call
 * parseHeaders, which passes each name and value to takeHeader. A request keeps CSeq and Session
 * in members of their own, and write puts them before the added headers.
 */
#include "player/dmif/rtsp/DL_RTSPMessage.h"

#include "general/util/UT_CookieJar.h"
#include "player/dmif/net/DL_TextProtocol.h"

namespace {

// The value goes out unchanged and so must not contain a line end.
void writeHeader(UT_OutputBuffer& out, std::string_view name, std::string_view value)
{
    out.appendString(name);
    out.appendString(": ");
    out.appendString(value);
    out.appendLineEnd();
}

} // namespace

OS_Status DL_RTSPMessage::parse(std::string_view text)
{
    const std::string_view firstToken = UT_TextScanner(text).readToken();
    // Starts again at the beginning, because the chosen parser reads the whole start line itself,
    // including the token looked at above.
    UT_TextScanner scanner(text);
    if (firstToken == kVersion)
        return parseResponse(scanner);
    return firstToken == kRedirect ? parseRequest(scanner) : kRTSPBadResponse;
}

std::optional<uint32_t> DL_RTSPMessage::getContentLength() const
{
    UT_TextScanner scanner(getHeader("Content-Length").value_or(""));
    return DL_readUnsignedUpTo(scanner, kMaxContentLength);
}

std::optional<uint32_t> DL_RTSPMessage::getHeaderUnsigned(std::string_view name) const
{
    const std::optional<std::string_view> value = getHeader(name);
    if (!value)
        return std::nullopt;
    return UT_TextScanner(*value).readUnsigned();
}

void DL_RTSPMessage::parseHeaders(UT_TextScanner& scanner)
{
    m_headers.clear();
    while (!scanner.isAtEnd()) {
        const std::string_view name = scanner.readUntilAny(":\r\n");
        // A line without a colon is skipped, as is the empty line that ends the headers.
        if (!scanner.accept(':')) {
            scanner.acceptLineEnd();
            continue;
        }

        // A line that starts with a blank continues the value.
        scanner.skipBlanks();
        const std::string_view rest = scanner.current();
        size_t length = 0;
        do {
            scanner.readLine();
            // Measured before the line end is accepted, so the last one stays out of the value,
            // while those between continued lines stay in. "b", CR LF, " c" gives first 1 and then
            // 5 characters.
            length = rest.size() - scanner.remaining();
            scanner.acceptLineEnd();
        } while (scanner.peek() == ' ' || scanner.peek() == '\t');
        takeHeader(name, rest.substr(0, length));
    }
}

OS_Status DL_RTSPResponse::parseResponse(UT_TextScanner& scanner)
{
    const std::optional<DL_StatusLine> line = DL_StatusLine::read(scanner);
    // Returns before anything is changed, so the former status and headers remain.
    if (!line)
        return kRTSPBadResponse;
    m_status = line->status;
    m_reason = line->reason;
    parseHeaders(scanner);
    return kOk;
}

DL_RTSPRequest::DL_RTSPRequest(std::string_view method, std::string_view url, std::string_view session,
                               uint32_t cseq, const UT_CookieJar* cookieJar)
    : m_method(method), m_url(url), m_session(session), m_cseq(cseq)
{
    if (!cookieJar)
        return;
    if (const std::optional<std::string>& playerID = cookieJar->getPlayerID())
        addHeader("x-PlayerID", *playerID);
    // Kept in a member because the header list holds just a view of the text.
    m_cookies = cookieJar->getCookieHeader();
    if (m_cookies)
        addHeader("Cookie", *m_cookies);
}

void DL_RTSPRequest::write(UT_OutputBuffer& out) const
{
    out.appendString(m_method);
    out.appendSpace();
    out.appendString(m_url);
    out.appendSpace();
    out.appendString(kVersion);
    out.appendLineEnd();

    writeHeader(out, "User-Agent", DL_kUserAgent);
    writeHeader(out, "CSeq", std::to_string(m_cseq));
    // There is no id to send until the server has given one.
    if (!m_session.empty())
        writeHeader(out, "Session", m_session);
    for (size_t i = 0; i < m_headers.size(); ++i)
        writeHeader(out, m_headers[i].first, m_headers[i].second);
    out.appendLineEnd();
}

OS_Status DL_RTSPRequest::parseRequest(UT_TextScanner& scanner)
{
    m_method = scanner.readToken();
    scanner.skipBlanks();
    m_url = scanner.readToken();
    scanner.skipBlanks();
    // The rest of the line must be exactly the version, and its line end must be there.
    if (scanner.readLine() != kVersion || !scanner.acceptLineEnd())
        return kRTSPBadRequest;

    // parseHeaders clears just m_headers; without these resets, a reused object would keep the
    // former CSeq and session when the new text has none.
    m_cseq = 0;
    m_session = {};
    parseHeaders(scanner);
    return kOk;
}

// CSeq and Session are therefore not found by getHeader in a parsed request. If one is repeated,
// the last counts, whereas getHeader returns the first.
void DL_RTSPRequest::takeHeader(std::string_view name, std::string_view value)
{
    if (OS_equalsIgnoreCase(name, "CSeq"))
        m_cseq = UT_TextScanner(value).readUnsigned();
    else if (OS_equalsIgnoreCase(name, "Session"))
        m_session = value;
    else
        addHeader(name, value);
}
