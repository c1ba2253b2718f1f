/*
 * Sends one HTTP request through the dispatcher and logs the beginning of the answer's body. The
 * constructor starts it and the events carry it on: while m_unsentRequest holds bytes they write,
 * afterwards they read. Any status but kOk, the end of the stream included, leads to finish, which
 * closes the handle and shows what has come.
 */
#include "player/dmif/net/DL_UpdateChecker.h"

#include "general/os/OS_Config.h"
#include "general/os/OS_Debug.h"
#include "general/os/OS_File.h"
#include "general/os/OS_Paths.h"
#include "general/util/UT_Text.h"
#include "player/dmif/net/DL_SocketHandle.h"

#include <array>

namespace {

constexpr uint32_t kHTTPPort = 80;
constexpr size_t kMaxShownLength = 700;

/// Records this attempt; true when the one before it is old enough, or there was none.
bool renewTimeStamp()
{
    constexpr std::string_view kFileName = "update.txt";
    constexpr int64_t kSecondsBetweenChecks = 4 * 24 * 60 * 60;

    std::string path;
    if (OS_getAppDataFolder(path) != kOk)
        return false;
    path += kFileName;

    int64_t previous = 0;
    int64_t present = 0;
    // Has to be read before the write below, which renews the modification time.
    const bool existed = OS_getFileModificationTime(path, previous) == kOk;
    if (OS_writeAppDataFile(kFileName, "0") != kOk || OS_getFileModificationTime(path, present) != kOk)
        return false;
    // 4 days are 345600 seconds: a stamp of 1000 passes from 346600 on. The stamp is renewed even
    // when the result is false, so the time counts from the last attempt.
    return !existed || present - previous >= kSecondsBetweenChecks;
}

} // namespace

DL_UpdateChecker::DL_UpdateChecker(DL_IODispatcher& dispatcher, std::string_view proxyHost,
                                   uint32_t proxyPort, const DL_IOHandle* addressSource)
    : m_dispatcher(dispatcher)
{
    const std::string server = OS_getConfig("network.autoUpdate.host", "");
    // The server is tested first, so that without one no file is written.
    if (server.empty() || !renewTimeStamp())
        return;

    // A proxy needs the full URL in the request line. With HTTP/1.0 the server closes the
    // connection after its answer, which ends the reading.
    m_unsentRequest = "GET http://" + server + "/ HTTP/1.0\r\nUser-Agent: Lumisto/1.0\r\n\r\n";
    const OS_Status status = proxyHost.empty() ? connect(server, kHTTPPort, addressSource)
                                               : connect(proxyHost, proxyPort, addressSource);
    if (status != kOk)
        finish();
}

void DL_UpdateChecker::handleIOEvent(DL_IOHandle& /*handle*/, OS_Status status)
{
    if (status == kOk)
        status = m_unsentRequest.empty() ? readAnswer() : sendRequest();
    if (status != kOk)
        finish();
}

OS_Status DL_UpdateChecker::connect(std::string_view host, uint32_t port, const DL_IOHandle* addressSource)
{
    m_handle =
        std::make_unique<DL_SocketHandle>(m_dispatcher, OS_SocketKind::kStream, port, 0, addressSource);
    OS_TRY(m_handle->open());
    OS_TRY(m_handle->connect(host, port));
    return m_handle->setIOHandler(DL_IOHandle::WRITE, this);
}

OS_Status DL_UpdateChecker::sendRequest()
{
    size_t written = 0;
    OS_TRY(m_handle->write(UT_asBytes(m_unsentRequest), written));
    // A write may take only a part; the rest waits for the next WRITE event.
    m_unsentRequest.erase(0, written);
    if (!m_unsentRequest.empty())
        return kOk;
    // A socket with room to send stays writable, and with the request gone each such event would
    // start a read.
    m_handle->clearIOHandler(DL_IOHandle::WRITE);
    return m_handle->setIOHandler(DL_IOHandle::READ, this);
}

OS_Status DL_UpdateChecker::readAnswer()
{
    std::array<uint8_t, 512> buffer;
    size_t count = 0;
    OS_TRY(m_handle->read(buffer, count));
    if (!m_answer.append(UT_asText(std::span(buffer).first(count))))
        return kHTTPBadResponse;
    // Enough text ends the exchange in the same way as a server that closes.
    return m_answer.getBody().size() < kMaxShownLength ? kOk : kEndOfStream;
}

void DL_UpdateChecker::finish()
{
    // Moving the handle out also makes isRunning false.
    m_dispatcher.closeHandle(std::move(m_handle));
    if (!m_answer.getBody().empty())
        show(m_answer.getBody());
}

void DL_UpdateChecker::show(std::string_view text)
{
    // The last piece can exceed the limit: 699 bytes and a full buffer of 512 make 1211, of which
    // 700 are shown.
    OS_LOG_WARNING("", "%.*s", OS_VIEW_ARGS(text.substr(0, kMaxShownLength)));
}
