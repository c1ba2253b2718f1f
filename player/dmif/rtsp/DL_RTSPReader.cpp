/*
 * Cuts one RTSP byte stream into interleaved frames and messages, and gives each piece to whoever
 * registered for it. A read event appends bytes to m_buffer in receive, and step then runs the
 * state machine until a state needs more bytes. A frame goes from kStart through kInterleavedData
 * back to kStart, a message through kHeaders and kBody. Requests are announced beforehand in
 * m_pending, where an answer is matched by its sequence number, and one timer serves them all.
 * Errors and time-outs meet in fail, which tells the waiting handlers. Handlers may close the
 * reader during a call, so state is updated before they are called.
 */
#include "player/dmif/rtsp/DL_RTSPReader.h"

#include "general/os/OS_Debug.h"
#include "general/util/UT_Numbers.h"
#include "general/util/UT_Text.h"
#include "player/dmif/net/DL_TextProtocol.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

namespace {

// RFC 2326, 10.12: "$", the channel, and the length in 16 bits.
constexpr size_t kFrameHeaderSize = 4;

/// Holds the longest frame or header block whole, with room to read ahead: one read usually brings many
/// frames.
constexpr size_t kBufferSize = 96 * 1024;
// The longest frame takes 4 + 65,535 = 65,539 bytes of the 98,304. An incomplete frame or header
// block thus leaves free space for the next read; with a smaller buffer the reader could wait for
// bytes that have nowhere to go.
static_assert(kBufferSize > kFrameHeaderSize + UINT16_MAX && kBufferSize > DL_kMaxHeaderLength);

// Seconds
constexpr float kTimeout = 10.0f;
constexpr float kShortTimeout = 1.0f;
constexpr float kInstantTimeout = 0.001f;

// Returns true so that the reader goes on. It has no state, so one shared object can serve any
// number of requests and readers.
class IgnoringHandler final : public DL_RTSPResponseHandler {
public:
    bool onError(OS_Status /*status*/) override { return true; }
    bool onResponse(const DL_RTSPMessage& /*message*/, std::string_view /*body*/) override { return true; }
};

IgnoringHandler g_defaultHandler;

} // namespace

DL_RTSPReader::DL_RTSPReader(DL_IODispatcher& dispatcher) : m_dispatcher(dispatcher), m_buffer(kBufferSize) {}

OS_Status DL_RTSPReader::setIOHandle(DL_IOHandle* handle)
{
    // The old handle is released first. If the new one refuses the handler, m_handle stays null,
    // and a later detach does not clear a handler that was not set.
    detach();
    if (handle)
        OS_TRY(handle->setIOHandler(DL_IOHandle::READ, this));
    m_handle = handle;
    m_state = State::kStart;
    m_readPos = m_writePos = 0;
    return kOk;
}

void DL_RTSPReader::close()
{
    detach();
    // A handler may call this from within step. The stopped state then ends the loop in
    // handleIOEvent even if that handler returns true.
    m_state = State::kStopped;
    m_dispatcher.cancel(*this);
    m_currentHandler = nullptr;
    m_connectionHandler = nullptr;
    m_pending.clear();
    m_channels.clear();
}

OS_Status DL_RTSPReader::expectResponse(DL_RTSPMethod method, uint32_t cseq, DL_RTSPResponseHandler& handler)
{
    if (m_state == State::kStopped)
        return kRTSPBrokenConnection;

    // Nobody wants to wait long for a server that is being left.
    const bool isTeardown = method == DL_RTSPMethod::kTeardown;
    m_pending.push_back({cseq, &handler});
    // After expireNow the flag is still set, so the next ordinary request that starts the timer
    // gets 1 second instead of 10; the assignment below then clears it for later ones. After a
    // teardown it stays set.
    m_shortTimeout |= isTeardown;
    // A running timer belongs to requests that were sent earlier, and a new one must not prolong
    // their wait. A teardown does replace it, with the short time.
    if (isTeardown || !m_dispatcher.isScheduled(*this))
        restartTimeout();
    m_shortTimeout = isTeardown;
    return kOk;
}

OS_Status DL_RTSPReader::expectAnyResponse(DL_RTSPMethod method, uint32_t cseq)
{
    return expectResponse(method, cseq, g_defaultHandler);
}

OS_Status DL_RTSPReader::registerInterleavedChannel(uint32_t channel, DL_InterleavedReceiver& receiver)
{
    if (m_state == State::kStopped)
        return kRTSPBrokenConnection;
    m_channels.push_back({channel, &receiver});
    return kOk;
}

void DL_RTSPReader::unregisterInterleavedChannel(uint32_t channel, const DL_InterleavedReceiver& receiver)
{
    // Both must match, so a receiver can't remove another one's entry for the same number.
    std::erase_if(m_channels, [&](const Channel& entry) {
        return entry.number == channel && entry.receiver == &receiver;
    });
}

void DL_RTSPReader::expireNow()
{
    m_shortTimeout = true;
    // Without a running timer there is nothing to hurry. Otherwise the failure comes from onTimer
    // a millisecond later, not from inside this call.
    if (m_dispatcher.cancel(*this))
        m_dispatcher.schedule(kInstantTimeout, *this);
}

void DL_RTSPReader::handleIOEvent(DL_IOHandle& /*handle*/, OS_Status /*status*/)
{
    if (m_state == State::kStopped)
        return;
    const std::shared_ptr<DL_RTSPReader> self = shared_from_this();
    // Only the status of receive leaves the lambda as an error. The steps call fail themselves and
    // return false, so a failure is not reported twice.
    const OS_Status status = OS_guarded([this] {
        OS_TRY(receive());
        while (step()) {
        }
        return kOk;
    });
    if (status != kOk)
        fail(status);
}

std::optional<float> DL_RTSPReader::onTimer(uint32_t /*now*/)
{
    // A time-out costs one request its handler. No interval is returned because fail starts the
    // timer again itself if others still wait.
    fail(kTimedOut);
    return std::nullopt;
}

OS_Status DL_RTSPReader::receive()
{
    // Moves the unused bytes to the front: with positions 100 and 150, 50 bytes move and the
    // positions become 0 and 50. The ranges may overlap, hence memmove. Views from held() do not
    // survive this.
    if (m_readPos != 0) {
        m_writePos -= m_readPos;
        std::memmove(m_buffer.data(), m_buffer.data() + std::exchange(m_readPos, 0), m_writePos);
    }
    size_t count = 0;
    const OS_Status status = m_handle->read(std::span(m_buffer).subspan(m_writePos), count);
    // The socket's "not connected" for a peer that has closed would read as a failure to connect.
    if (status != kOk)
        return status == kNotConnected ? kRTSPBrokenConnection : status;
    m_writePos += count;
    return kOk;
}

std::string_view DL_RTSPReader::held() const
{
    return UT_asText(std::span(m_buffer).first(m_writePos).subspan(m_readPos));
}

bool DL_RTSPReader::step()
{
    switch (m_state) {
    case State::kStart: return readStart();
    case State::kInterleavedData: return readInterleavedData();
    case State::kHeaders: return readHeaders();
    case State::kBody: return readBody();
    case State::kStopped: break;
    }
    return false;
}

bool DL_RTSPReader::readStart()
{
    // Four bytes tell the three cases apart and also cover a whole frame header, so
    // readInterleavedData can read the length without a check of its own.
    const std::string_view start = held().substr(0, kFrameHeaderSize);
    if (start.size() < kFrameHeaderSize)
        return false;

    if (start.front() == '$') {
        m_state = State::kInterleavedData;
    } else if (DL_RTSPMessage::kVersion.starts_with(start) || DL_RTSPMessage::kRedirect.starts_with(start)) {
        m_state = State::kHeaders;
        // The scan position counts from the start of held(), so it begins anew with each header
        // block.
        m_scanned = 0;
    } else {
        fail(kRTSPBadResponse);
        return false;
    }
    return true;
}

bool DL_RTSPReader::readInterleavedData()
{
    const std::span<const uint8_t> bytes = UT_asBytes(held());
    // The bytes 24 01 00 0A announce 10 bytes for channel 1, so the frame is used once 14 bytes
    // are held.
    const size_t length = UT_loadBigEndian<uint16_t>(bytes.subspan(2));
    if (bytes.size() < kFrameHeaderSize + length)
        return false;

    // Position and state change before the receiver is called. Set afterwards, kStart would
    // overwrite the kStopped of a receiver that closes the reader. The bytes themselves stay in
    // place until the next receive.
    m_readPos += kFrameHeaderSize + length;
    m_state = State::kStart;
    deliverFrame(bytes[1], bytes.subspan(kFrameHeaderSize, length));
    return true;
}

void DL_RTSPReader::deliverFrame(uint32_t channel, std::span<const uint8_t> bytes)
{
    const auto entry = std::ranges::find(m_channels, channel, &Channel::number);
    if (entry == m_channels.end()) {
        OS_LOG_WARNING("", "No handler for interleaved channel %d", channel);
        return; // nothing was allocated, so nothing failed to be
    }
    if (DL_Datagram frame(entry->receiver->getAllocator(channel), bytes); frame) {
        entry->receiver->onFrame(channel, std::move(frame));
        return;
    }
    OS_LOG_WARNING("", "Alloc failed for interleaved channel %d (%zu bytes)", channel, bytes.size());
}

bool DL_RTSPReader::readHeaders()
{
    const std::optional<size_t> length = findEndOfHeaders();
    // While no end is found, all held bytes count as headers, so a block without an end fails at
    // the limit instead of filling the buffer.
    if (length.value_or(held().size()) > DL_kMaxHeaderLength) {
        fail(kRTSPBadResponse);
        return false;
    }
    if (!length)
        return false;

    // A copy, because the body may take further reads, and those shift the buffer.
    m_headerText = held().substr(0, *length);
    m_readPos += *length;
    if (const OS_Status status = dispatchMessage(); status != kOk) {
        fail(status);
        return false;
    }
    return true;
}

std::optional<size_t> DL_RTSPReader::findEndOfHeaders()
{
    const std::string_view text = held();
    for (;;) {
        // Stops at the next line break, or at the end of the text. In "A\r\nB\r\n\r\n" it stops at
        // 1, skips two characters, stops at 4 and returns 4 + 4 = 8.
        m_scanned = std::min(text.find_first_of("\r\n", m_scanned), text.size());
        const std::string_view rest = text.substr(m_scanned);
        for (const std::string_view ending : {"\r\n\r\n", "\r\r", "\n\n"}) {
            if (rest.starts_with(ending))
                return m_scanned + ending.size();
            // What is left may be the beginning of an ending, or empty. m_scanned stays here, so
            // the next call resumes at this line break once more bytes have come.
            if (ending.starts_with(rest))
                return std::nullopt;
        }
        m_scanned += rest.starts_with("\r\n") ? 2 : 1;
    }
}

OS_Status DL_RTSPReader::dispatchMessage()
{
    if (!m_message && m_headerText.starts_with(DL_RTSPMessage::kRedirect))
        m_message = std::make_unique<DL_RTSPRequest>();
    else if (!m_message)
        m_message = std::make_unique<DL_RTSPResponse>();
    OS_TRY(m_message->parse(m_headerText));
    const std::optional<uint32_t> bodyLength = m_message->getContentLength();
    if (!bodyLength)
        return kRTSPBadResponse;

    const uint32_t cseq = m_message->getCSeq();
    // The lookup is by number, so answers may come in any order. A message refused above leaves
    // its request in m_pending, where fail finds it.
    if (const auto request = std::ranges::find(m_pending, cseq, &PendingRequest::cseq);
        request != m_pending.end()) {
        m_currentHandler = request->handler;
        m_pending.erase(request);
    } else {
        OS_LOG_WARNING("", "No RTSP response handler for sequence number %d", cseq);
    }
    m_bodyLength = *bodyLength;
    m_body.clear();
    // A length of 0 takes this path too: readBody then finishes at once, without more bytes. The
    // body of an unmatched message is read as well, to get past it.
    m_state = State::kBody;
    return kOk;
}

bool DL_RTSPReader::readBody()
{
    // Takes no more than the body still lacks. With a length of 300 and 120 bytes held, the next
    // read adds at most 180, and what follows stays for kStart.
    const std::string_view piece = held().substr(0, m_bodyLength - m_body.size());
    m_body += piece;
    m_readPos += piece.size();
    if (m_body.size() < m_bodyLength)
        return false;
    m_state = State::kStart;
    return deliverResponse();
}

bool DL_RTSPReader::deliverResponse()
{
    const std::string body = std::exchange(m_body, {});
    // A message that nobody waits for, or not any more, must not put off the time-out of those who do.
    DL_RTSPResponseHandler* handler = std::exchange(m_currentHandler, nullptr);
    if (!handler)
        return true;
    // The message has left m_pending, so this gives the remaining requests a full period from now,
    // or stops the timer if there are none.
    restartTimeout();
    return handler->onResponse(*m_message, body);
}

void DL_RTSPReader::fail(OS_Status status)
{
    const std::shared_ptr<DL_RTSPReader> self = shared_from_this();
    // These two errors concern a single request, and the stream can still be read. After any
    // other, the reader stops before it calls a handler, so a request announced from there gets
    // kRTSPBrokenConnection.
    const bool isFatal = status != kTimedOut && status != kRTSPBadSequenceNumber;
    if (isFatal) {
        m_state = State::kStopped;
        detach();
    }
    m_dispatcher.cancel(*this);

    bool goesOn = true;
    // A fatal error goes to each waiting handler, oldest first, until one returns false; the other
    // two errors go to one handler.
    while (DL_RTSPResponseHandler* handler = takeOldestHandler()) {
        goesOn = handler->onError(status);
        if (!goesOn || !isFatal)
            break;
    }
    if (isFatal && goesOn) {
        if (DL_RTSPResponseHandler* handler = std::exchange(m_connectionHandler, nullptr))
            std::ignore = handler->onError(status);
    }
    // The next waiting request gets a period of its own, unless a handler has already started the
    // timer with a new request.
    if (!m_dispatcher.isScheduled(*this))
        restartTimeout();
}

DL_RTSPResponseHandler* DL_RTSPReader::takeOldestHandler()
{
    // The request whose body is being read has left m_pending but is still unanswered, so it goes
    // first. The rest of its body is then read and dropped. Null means that nobody waits.
    if (m_currentHandler || m_pending.empty())
        return std::exchange(m_currentHandler, nullptr);
    DL_RTSPResponseHandler* handler = m_pending.front().handler;
    m_pending.erase(m_pending.begin());
    return handler;
}

void DL_RTSPReader::restartTimeout()
{
    m_dispatcher.cancel(*this);
    if (!m_pending.empty())
        m_dispatcher.schedule(m_shortTimeout ? kShortTimeout : kTimeout, *this);
}

void DL_RTSPReader::detach()
{
    if (DL_IOHandle* handle = std::exchange(m_handle, nullptr))
        handle->clearIOHandler(DL_IOHandle::READ);
}
