#pragma once

#include "tests/support/net/ScriptedServer.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

/// A bad network between one client and an RTSP server. It fetches the streams over TCP and sends them on
/// over UDP, so that the client's packets suffer exactly the faults that the test chooses.
class Relay {
public:
    using Packets = std::vector<std::string>;
    /// Gives what is sent in place of an RTP packet of the first, second ... stream. On the relay's thread.
    using Fault = std::function<Packets(size_t stream, const std::string& packet)>;

    Relay(const std::string& serverURL, Fault fault);
    /// Waits for the client to close its connection.
    ~Relay() { m_thread.join(); }

    [[nodiscard]] std::string url() const { return m_listener.url(); }
    /// How many streams the server has said goodbye to.
    [[nodiscard]] int endedStreams() const { return m_endedStreams; }

private:
    void run();
    std::string rewriteRequest(std::string request);
    /// Passes on the first frame or answer, if it is whole, and gives its size.
    size_t passOn(std::string_view received, ScriptedConnection& client);
    void sendPacket(uint8_t channel, const std::string& packet);

    ScriptedServer m_listener;
    UDPPeer m_sender;
    ScriptedConnection m_server;
    Fault m_fault;
    std::vector<uint32_t> m_clientPorts; ///< By interleaved channel.
    std::atomic<int> m_endedStreams = 0;
    std::thread m_thread;
};
