/*
 * Splits URLs into views, resolves them against a base and turns them into strings, local paths or
 * decoded data. parse only records the parts and, for a path that may be relative, a pointer to
 * the base; the joining happens in write, which walks back through the bases. The free functions
 * build short-lived UT_URL objects and return strings of their own, so no view outlives its text.
 */
#include "general/util/UT_URL.h"

#include "general/os/OS_Paths.h"
#include "general/util/UT_Base64.h"
#include "general/util/UT_Text.h"
#include "general/util/UT_TextScanner.h"

#include <algorithm>

namespace {

/// The length of the user information with its "@", 0 when there is none.
size_t userInfoLength(std::string_view authority)
{
    // The last "@" counts: "a@b@host" gives 4, which leaves "host".
    const size_t at = authority.rfind('@');
    return at == std::string_view::npos ? 0 : at + 1;
}

} // namespace

void UT_URL::parse(UT_StringSlice text, const UT_URL* base)
{
    *this = {};
    std::string_view rest = text;
    // A colon ends a scheme only when it comes before the first "/" and "#", so "a/b:c" has none
    // and is all path.
    if (const size_t end = rest.find_first_of(":/#"); end != std::string_view::npos && rest[end] == ':')
        m_scheme = OS_takeField(rest, ':');

    // Without a scheme, or with the base's own, the URL takes over the base's host and port. With
    // another scheme it stands alone.
    if (base && (m_scheme.isNull() || m_scheme.equalsIgnoreCase(base->m_scheme))) {
        m_base = base;
        m_scheme = base->m_scheme;
        m_host = base->m_host;
        m_port = base->m_port;
    }
    if (m_scheme.isNull())
        m_scheme = "file";

    // The fragment is cut off first, so that a "/" inside it cannot be taken for the end of the
    // authority.
    if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
        m_fragment = rest.substr(hash + 1);
        rest = rest.substr(0, hash);
    }

    if (rest.starts_with("//")) {
        // "//host:554/a" has its next slash at 10, which gives the 8 bytes "host:554". Without a
        // slash the count is still huge after the subtraction, and substr clips it to the end.
        const std::string_view authority = rest.substr(2, rest.find('/', 2) - 2);
        parseAuthority(authority);
        rest.remove_prefix(2 + authority.size());
        // An authority of its own makes the path independent of the base, even when the scheme is
        // the same.
        m_base = nullptr;
    } else if (m_host.isNull()) {
        m_host = "";
    }
    m_path = rest;
}

void UT_URL::parseAuthority(std::string_view authority)
{
    // RFC 3986, 3.2.1: a user's name and password come before an "@", and are no part of the host.
    authority.remove_prefix(userInfoLength(authority));
    const size_t colon = authority.rfind(':');
    m_host = authority.substr(0, colon);
    m_port = 0;
    if (colon != std::string_view::npos) {
        UT_TextScanner digits(authority.substr(colon + 1));
        const uint32_t port = digits.readUnsigned();
        // Anything but digits after the colon gives port 0, which write leaves out.
        m_port = digits.isAtEnd() ? port : 0;
    }
}

void UT_URL::write(UT_OutputBuffer& out) const
{
    out.appendSlice(m_scheme);
    out.appendChar(':');
    if (!m_host.empty()) {
        out.appendString("//");
        out.appendSlice(m_host);
        if (m_port != 0) {
            out.appendChar(':');
            out.appendUnsigned(m_port);
        }
    }
    // A relative path goes behind the base's directory: "c.jpg" against "file:/a/b.wrl" gives
    // "file:/a/c.jpg". An empty path without a base becomes "/".
    if (!m_path.starts_with('/')) {
        if (m_base)
            m_base->writeBaseDirectory(out);
        out.appendChar('/');
    }
    out.appendSlice(m_path);
}

/// Writes the resolved path up to, and without, its last slash.
void UT_URL::writeBaseDirectory(UT_OutputBuffer& out) const
{
    const size_t slash = m_path.rfind('/');
    const std::string_view directory = m_path.substr(0, slash == std::string_view::npos ? 0 : slash);
    // A base may itself be relative to another, so its own base writes first. The slash between
    // them is left out for an empty directory, because the caller adds one before its own path.
    if (!m_path.starts_with('/')) {
        if (m_base)
            m_base->writeBaseDirectory(out);
        if (!directory.empty())
            out.appendChar('/');
    }
    out.appendSlice(directory);
}

std::string UT_URL::toString() const
{
    UT_GrowableOutputBuffer out;
    write(out);
    // The appends are not checked one by one; the buffer is asked once, after the last.
    if (out.getError() != kOk)
        throw std::bad_alloc();
    return std::string(out.text());
}

std::string UT_resolveURL(UT_StringSlice url, UT_StringSlice base)
{
    const UT_URL baseURL(base);
    return UT_URL(url, &baseURL).toString();
}

std::string UT_removeUserInfo(std::string_view url)
{
    std::string text(url);
    const size_t start = text.find("://");
    // A "://" behind a "/" or "#" belongs to a path or a fragment, and such a text is returned
    // unchanged.
    if (start == std::string::npos || start > text.find_first_of("/#"))
        return text;
    const size_t authority = start + 3;
    const size_t end = std::min(text.find_first_of("/?#", authority), text.size());
    text.erase(authority, userInfoLength(std::string_view(text).substr(authority, end - authority)));
    return text;
}

namespace {

/// Percent escapes as their bytes (RFC 3986, 2.1). Unlike a form's text, "+" is itself, and a "%" without
/// two hexadecimal digits after it stays as it is.
std::string percentDecoded(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text. A bad first digit makes low -1 as well, so testing
        // low alone covers both.
        const int high = text[i] == '%' && i + 2 < text.size() ? UT_hexDigitValue(text[i + 1]) : -1;
        const int low = high >= 0 ? UT_hexDigitValue(text[i + 2]) : -1;
        if (low >= 0) {
            bytes += static_cast<char>(high << 4 | low);
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

} // namespace

std::optional<std::string> UT_resolveURLToLocalPath(UT_StringSlice url, UT_StringSlice base)
{
    const UT_URL baseURL(base);
    // resolved may keep a pointer to baseURL, which therefore has to be declared before it.
    const UT_URL resolved(url, base.isNull() ? nullptr : &baseURL);
    if (!resolved.getScheme().equalsIgnoreCase("file"))
        return std::nullopt;
    // A file URL's path is escaped (RFC 8089); the file's own name is not.
    auto path = OS_urlToPath(resolved.toString().replace(0, resolved.getScheme().size(), "file"));
    // Decoded last, so that a "%23" becomes "#" only after the URL has been split at its real "#".
    if (path)
        *path = percentDecoded(*path);
    return path;
}

void UT_urlUnescape(std::string_view text, UT_OutputBuffer& out)
{
    // Unlike in percentDecoded, a character that is no hexadecimal digit counts as 0: "%G1" gives
    // the byte 1.
    const auto digit = [&](size_t index) { return std::max(UT_hexDigitValue(text[index]), 0); };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out.appendChar(static_cast<char>(digit(i + 1) << 4 | digit(i + 2)));
            i += 2;
        } else {
            out.appendChar(text[i] == '+' ? ' ' : text[i]);
        }
    }
}

bool UT_parseDataURL(UT_StringSlice url, UT_StringSlice* mediaType, UT_OutputBuffer& out)
{
    UT_TextScanner scanner(url);
    // readUntil stops in front of the colon, which accept then has to consume. Up to the comma
    // check nothing is written to mediaType or out.
    if (!scanner.readUntil(':').equalsIgnoreCase("data") || !scanner.accept(':'))
        return false;
    std::string_view header = scanner.readUntil(',');
    if (!scanner.accept(','))
        return false;

    // In "image/png;base64,AAAA" the type is "image/png" and "base64" is left in the header.
    // Parameters other than base64 are passed over.
    const std::string_view type = OS_takeField(header, ';');
    if (mediaType)
        *mediaType = type.empty() ? "text/plain" : type;
    bool isBase64 = false;
    while (!header.empty())
        isBase64 |= OS_equalsIgnoreCase(OS_takeField(header, ';'), "base64");

    if (isBase64)
        UT_base64DecodeToBuffer(scanner.current(), out);
    else
        UT_urlUnescape(scanner.current(), out);
    return true;
}

std::optional<UT_NptRange> UT_parseNptRange(UT_StringSlice text)
{
    constexpr std::string_view kPrefix = "npt=";
    UT_TextScanner scanner(text);
    if (!scanner.readCount(kPrefix.size()).equalsIgnoreCase(kPrefix))
        return std::nullopt;

    scanner.skipBlanks();
    UT_NptRange range{scanner.readNumber(), -1.0};
    scanner.skipBlanks();
    if (scanner.accept('-')) {
        scanner.skipBlanks();
        // readNumber gives 0 for no digits too, so the cursor tells "npt=10-0" from the open
        // "npt=10-", whose end stays -1.0.
        const size_t before = scanner.consumed();
        const double end = scanner.readNumber();
        if (scanner.consumed() > before)
            range.end = end;
    }
    return range;
}
