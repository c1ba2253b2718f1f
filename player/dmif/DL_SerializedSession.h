#pragma once

#include "general/os/OS_Mutex.h"
#include "player/dmif/DL_Session.h"

#include <list>

/// Gives any session two guarantees: its requests run one at a time, in the order in which they were sent,
/// and their answers reach the listener only inside processEvents.
///
/// A request call merely queues. The wrapped session may answer from any thread; everything else is for the
/// host's thread. No lock is held while the listener or the wrapped session runs, so an answer may send new
/// requests. The wrapped session is borrowed and must not answer once the wrapper is gone.
class DL_SerializedSession final : public DL_Session, private DL_SessionListener {
public:
    explicit DL_SerializedSession(DL_Session& session);
    /// Drops, with a warning, whatever is still waiting.
    ~DL_SerializedSession() override;

    /// The pump: delivers the answers that have arrived and starts the next request, until neither is
    /// possible. A call from inside an answer returns at once, leaving the work to the outer call.
    void processEvents();

    void init(DL_SessionListener& listener, const UT_Properties* properties) override;
    void openChannel(DL_Channel& channel) override;
    void setupChannel(DL_Channel& channel, const DL_ChannelSetup& setup) override;
    void closeChannel(DL_Channel& channel) override;
    void play(double start, double end, bool reposition) override;
    void pause() override;
    /// Accepted once. It needs no memory, and unlike the other requests it runs the pump itself.
    void deinit() override;

    void onReposition() override { m_session.onReposition(); }
    DL_Channel* getChannel(uint32_t esId) override { return m_session.getChannel(esId); }
    DL_Channel* getChannelAt(size_t index) override { return m_session.getChannelAt(index); }
    double getDuration() const override { return m_session.getDuration(); }
    const std::string& getURL() const override { return m_session.getURL(); }
    bool isLocal() const override { return m_session.isLocal(); }
    double getBufferTime() const override { return m_session.getBufferTime(); }
    bool isPrebuffered() override { return m_session.isPrebuffered(); }
    bool isBufferedUntil(double seconds) override { return m_session.isBufferedUntil(seconds); }
    bool isFrozen(double* freezeTime) override { return m_session.isFrozen(freezeTime); }
    OS_Status getDeliveryStatus() override { return m_session.getDeliveryStatus(); }
    /// A clone of the wrapped session, without a wrapper.
    std::unique_ptr<DL_Session> clone() const override { return m_session.clone(); }
    bool detectVideoSize(uint32_t& width, uint32_t& height) override
    {
        return m_session.detectVideoSize(width, height);
    }
    bool needsAllChannels() override { return m_session.needsAllChannels(); }

private:
    enum class Kind { kInit, kOpenChannel, kSetupChannel, kCloseChannel, kPlay, kPause, kDeinit };

    struct Request {
        Kind kind;
        DL_Channel* channel = nullptr;
        const UT_Properties* properties = nullptr;
        double start = 0.0;
        double end = 0.0;
        bool reposition = false;
    };

    struct Answer {
        OS_Status result = kOk;
        std::span<const uint8_t> iod = {};
        double start = 0.0;
        double end = 0.0;
    };

    /// One list node carries a request from queue to queue, so that answering it never allocates.
    struct Entry {
        Request request;
        DL_ChannelSetup setup = {};
        Answer answer = {};
    };
    using Queue = std::list<Entry>;

    void onInitDone(OS_Status result, std::span<const uint8_t> iod) override;
    void onChannelOpened(OS_Status result, DL_Channel& channel) override;
    void onChannelSetup(OS_Status result, DL_Channel& channel) override;
    void onChannelClosed(OS_Status result, DL_Channel& channel) override;
    void onPlayDone(OS_Status result, double start, double end) override;
    void onPauseDone(OS_Status result) override;
    void onDeinitDone(OS_Status result) override;

    void queueRequest(const Request& request, const DL_ChannelSetup& setup = {});
    void queueAnswer(Kind kind, const DL_Channel* channel, const Answer& answer);
    bool deliverNextAnswer();
    bool startNextRequest();
    void start(const Entry& entry);
    void deliver(const Request& request, const Answer& answer);

    DL_Session& m_session;
    DL_SessionListener* m_listener = nullptr;
    bool m_initialized = false;
    bool m_pumping = false;
    Queue m_requests;
    Queue m_deinitRequest; ///< The entry that init sets aside for deinit.

    OS_Mutex m_mutex; ///< Guards the two queues below.
    Queue m_current;  ///< The request that runs on the wrapped session, if any.
    Queue m_answers;
};
