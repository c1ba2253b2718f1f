// A whole RTSP conversation over the loopback interface: open, set up, play, pause, play and tear down.
//
// An odd first byte chooses the HTTP tunnel. Form feeds cut the rest into the pieces that the server sends;
// after each, the client makes its next request if the last one was answered.

#include "general/util/UT_Properties.h"
#include "general/util/UT_Text.h"
#include "player/dmif/net/DL_SDPSessionDescription.h"
#include "player/dmif/rtsp/DL_RTSPInterleavedChannel.h"
#include "player/dmif/rtsp/DL_RTSPSession.h"
#include "tests/support/net/ReceiveChain.h"
#include "tests/support/net/ScriptedServer.h"

#include <array>
#include <cstdlib>
#include <deque>
#include <utility>

namespace {

/// Serves one handle on the caller's thread. Its timers never run.
class ManualDispatcher final : public DL_IODispatcher {
public:
    void fire(DL_IOHandle::IOType type)
    {
        if (m_handle && m_handlers[type])
            m_handlers[type]->handleIOEvent(*m_handle, kOk);
    }

    OS_Status start() override { return kOk; }
    void stop() override {}
    void schedule(float /*seconds*/, DL_TimerHandler& /*handler*/) override {}
    bool cancel(DL_TimerHandler& /*handler*/) override { return false; }
    bool isScheduled(const DL_TimerHandler& /*handler*/) override { return false; }
    void closeHandle(std::unique_ptr<DL_IOHandle> /*handle*/) override {}
    void lock() override {}
    void unlock() override {}
    void addHandle(DL_IOHandle& handle) override { m_handle = &handle; }
    bool removeHandle(DL_IOHandle& /*handle*/) override { return std::exchange(m_handle, nullptr); }

    OS_Status setHandler(DL_IOHandle& /*handle*/, DL_IOHandle::IOType type,
                         DL_IOEventHandler* handler) override
    {
        m_handlers[type] = handler;
        return kOk;
    }

private:
    DL_IOHandle* m_handle = nullptr;
    std::array<DL_IOEventHandler*, DL_IOHandle::kIOTypeCount> m_handlers{};
};

struct Stream {
    static constexpr size_t kMemory = 16 * 1024;

    Stream(const DL_SystemClock& clock, const DL_RTSPSession& session, const DL_SDPMediaDescription& media)
        : chain(clock, {media.getPayloadType(), "mp4v-es", 90000, {}}, kMemory),
          transport(chain.rtp, session, media)
    {}

    ReceiveChain chain;
    DL_RTSPInterleavedChannel transport;
};

/// Aborts unless every request is answered exactly once.
class Client final : private DL_NetSessionListener {
public:
    Client(DL_IODispatcher& dispatcher, UT_Properties& properties, const std::string& url)
        : m_session(dispatcher, m_clock, *this, properties, 5.0)
    {
        m_session.Open(url);
    }

    void requestNext()
    {
        constexpr size_t kMaxStreams = 3;
        if (!m_description || std::exchange(m_isWaiting, true))
            return;
        if (const DL_SDPMediaDescription* media = m_description->getMedia(m_streams.size());
            media && m_streams.size() < kMaxStreams)
            m_session.Setup(m_streams.emplace_back(m_clock, m_session, *media).transport);
        else if (m_isPlaying)
            m_session.Pause();
        else
            m_session.Play(2.5, -1.0, true);
    }

    void finish()
    {
        breakConnection();
        if (m_description) {
            m_isWaiting = true;
            m_session.Teardown();
            breakConnection();
        }
        for (Stream& stream : m_streams)
            stream.chain.takeUnits();
    }

private:
    void breakConnection()
    {
        if (DL_RTSPReader* reader = m_session.getReader())
            reader->failRequest(kNotConnected);
        if (m_isWaiting)
            std::abort();
    }

    void noteAnswer(bool isPlaying = false)
    {
        m_isPlaying = isPlaying;
        if (!std::exchange(m_isWaiting, false))
            std::abort();
    }

    void OnOpenDone(OS_Status /*status*/, const DL_SDPSessionDescription* description,
                    std::span<const uint8_t> /*initialObjectDescriptor*/) override
    {
        m_description = description;
        noteAnswer();
    }
    void OnSetupDone(OS_Status /*status*/, DL_RTPTransport& /*transport*/) override { noteAnswer(); }
    void OnPlayDone(OS_Status status, double /*start*/, double /*end*/) override
    {
        noteAnswer(status == kOk);
    }
    void OnPauseDone(OS_Status /*status*/) override { noteAnswer(); }
    void OnTeardownDone(OS_Status /*status*/) override { noteAnswer(); }

    ManualSessionClock m_clock;
    std::deque<Stream> m_streams;
    const DL_SDPSessionDescription* m_description = nullptr;
    bool m_isWaiting = true;
    bool m_isPlaying = false;
    DL_RTSPSession m_session;
};

/// A redirect would send the client to whatever host the input names.
bool mayRedirect(std::string text)
{
    std::erase(text, '\f');
    return text.find(DL_RTSPMessage::kRedirect) != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ScriptedServer server;

    std::string_view input = UT_asText({data, size});
    if (input.empty() || mayRedirect(std::string(input)))
        return 0;
    const bool tunnel = data[0] % 2 != 0;
    input.remove_prefix(1);

    UT_Properties properties;
    properties.setString("network.protocol", tunnel ? "http" : "tcp");
    properties.setBoolean("network.cookies.enabled", false);
    ManualDispatcher dispatcher;
    Client client(dispatcher, properties, server.url());

    // The requests stay unread, so closing resets the connections and leaves no port waiting.
    ScriptedConnection connection = server.accept();
    const std::optional<ScriptedConnection> post = tunnel ? std::optional(server.accept()) : std::nullopt;
    dispatcher.fire(DL_IOHandle::CONNECT);
    while (!input.empty()) {
        connection.send(OS_takeField(input, '\f'));
        dispatcher.fire(DL_IOHandle::READ);
        client.requestNext();
    }
    client.finish();
    return 0;
}
