/*
 * Carries RTSP requests from a client to the server and the server's bytes back, in one loop on
 * its own thread. A request that offers UDP ports is changed to ask for interleaved TCP, and its
 * ports are stored under the channels it gets. Frames from the server then leave as datagrams to
 * the port stored for their channel, RTP through the fault and RTCP unchanged.
 */
#include "tests/player/dmif/streaming/Relay.h"

#include "general/util/UT_Numbers.h"
#include "general/util/UT_Text.h"

#include <gtest/gtest.h>

namespace {

constexpr std::string_view kTransport = "Transport: ";

/// The number that follows the name, or 0.
uint32_t numberAfter(std::string_view name, std::string_view text)
{
    const size_t position = text.find(name);
    return position == std::string::npos
               ? 0
               : static_cast<uint32_t>(OS_parseInteger(text.substr(position + name.size())));
}

void replaceTransport(std::string& message, const std::string& value)
{
    if (const size_t start = message.find(kTransport); start != std::string::npos)
        message.replace(start, message.find('\r', start) - start, std::string(kTransport) + value);
}

bool endsWithBye(std::string_view compound)
{
    // A BYE with one source and no reason: 4 bytes of header and 4 of SSRC. Other forms are not
    // recognised.
    constexpr size_t kByeSize = 8;
    return compound.size() >= kByeSize && compound.substr(compound.size() - kByeSize).starts_with("\x81\xCB");
}

} // namespace

// The thread uses the other members at once, so m_thread must stay the last one declared: that
// order, not this list, decides when each is initialised.
Relay::Relay(const std::string& serverURL, Fault fault)
    : m_server(ScriptedConnection::connect(static_cast<uint16_t>(numberAfter("127.0.0.1:", serverURL)))),
      m_fault(std::move(fault)),
      m_thread([this] {
          try {
              run();
          } catch (const std::exception& error) {
              ADD_FAILURE() << error.what();
          }
      })
{}

void Relay::run()
{
    ScriptedConnection client = m_listener.accept();
    for (std::string received;;) {
        if (client.hasInput(0.0f)) {
            const std::string request = client.readSome(); // The client writes each in one piece.
            if (request.empty())
                return;
            m_server.send(rewriteRequest(request));
        }
        if (m_server.hasInput(0.002f))
            received += m_server.readSome();
        // One read may bring several frames or end inside one; an incomplete rest waits for the
        // next read.
        while (const size_t size = passOn(received, client))
            received.erase(0, size);
    }
}

std::string Relay::rewriteRequest(std::string request)
{
    if (const uint32_t port = numberAfter("client_port=", request); port != 0) {
        // The first SETUP with ports gets channels 0-1, the next 2-3, so the vector's size is the
        // next free channel.
        const size_t channel = m_clientPorts.size();
        m_clientPorts.insert(m_clientPorts.end(), {port, port + 1});
        replaceTransport(request, UT_format("RTP/AVP/TCP;unicast;interleaved=%zu-%zu", channel, channel + 1));
    }
    return request;
}

size_t Relay::passOn(std::string_view received, ScriptedConnection& client)
{
    constexpr size_t kFrameHeaderSize = 4;
    if (received.size() < kFrameHeaderSize)
        return 0;
    if (received.front() == '$') {
        const size_t length = UT_loadBigEndian<uint16_t>(UT_asBytes(received).subspan(2));
        if (received.size() < kFrameHeaderSize + length)
            return 0;
        sendPacket(static_cast<uint8_t>(received[1]), std::string(received.substr(kFrameHeaderSize, length)));
        return kFrameHeaderSize + length;
    }

    const size_t headerEnd = received.find("\r\n\r\n");
    // Without a blank line this sum wraps around, but the check below discards it before use.
    const size_t size = headerEnd + 4 + numberAfter("Content-Length: ", received.substr(0, headerEnd));
    if (headerEnd == std::string::npos || received.size() < size)
        return 0;
    std::string answer(received.substr(0, size));
    replaceTransport(answer,
                     UT_format("RTP/AVP;unicast;server_port=%d-%d", m_sender.port(), m_sender.port()));
    client.send(answer);
    return size;
}

void Relay::sendPacket(uint8_t channel, const std::string& packet)
{
    // Channel 3 is the RTCP of stream 1. A fault that returns no packets drops the packet.
    const bool isRTCP = channel % 2 != 0;
    for (const std::string& datagram : isRTCP ? Packets{packet} : m_fault(channel / 2, packet))
        m_sender.sendTo(m_clientPorts.at(channel), datagram);
    // Counted after sending, so whoever sees the new count knows that the BYE has gone out.
    m_endedStreams += isRTCP && endsWithBye(packet);
}
