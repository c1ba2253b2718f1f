#pragma once

#include "general/os/OS_Thread.h"
#include "player/dmif/DL_Session.h"
#include "player/dmif/streaming/DL_ReopeningChannel.h"

/// Hides that some RTSP servers refuse a SETUP once they are playing (status 405).
///
/// On that refusal it opens the presentation a second time, repeats every set-up and the play request there,
/// moves its channels over, closes the first session, and only then answers. All of this runs inside the
/// answers of the two sessions while the refused request is outstanding, so no other request overlaps it;
/// only the queries need a lock.
class DL_ReopeningSession final : public DL_Session, private DL_SessionListener {
public:
    /// The channels of the inner session must stay valid for as long as it lives.
    explicit DL_ReopeningSession(std::unique_ptr<DL_Session> session);
    ~DL_ReopeningSession() override;

    void init(DL_SessionListener& listener, const UT_Properties* properties) override;
    void openChannel(DL_Channel& channel) override;
    void setupChannel(DL_Channel& channel, const DL_ChannelSetup& setup) override;
    void closeChannel(DL_Channel& channel) override;
    void play(double start, double end, bool reposition) override;
    void pause() override { forRequest().pause(); }
    void deinit() override { forRequest().deinit(); }

    void onReposition() override { current()->onReposition(); }
    DL_Channel* getChannel(uint32_t esId) override;
    DL_Channel* getChannelAt(size_t index) override;
    double getDuration() const override { return current()->getDuration(); }
    const std::string& getURL() const override { return m_url; }
    bool isLocal() const override { return current()->isLocal(); }
    double getBufferTime() const override { return current()->getBufferTime(); }
    bool isPrebuffered() override { return current()->isPrebuffered(); }
    bool isBufferedUntil(double seconds) override { return current()->isBufferedUntil(seconds); }
    bool isFrozen(double* freezeTime) override { return current()->isFrozen(freezeTime); }
    OS_Status getDeliveryStatus() override { return current()->getDeliveryStatus(); }
    std::unique_ptr<DL_Session> clone() const override;
    bool needsAllChannels() override { return current()->needsAllChannels(); }

private:
    enum class State {
        kNormal,
        kReopeningSession, ///< The replacement is being opened, or closed after a failure.
        kReopeningChannels,
        kRedoingRequest,
        kReplaying,
        kClosingOldSession,
        kFailedInit,
    };
    enum class Request { kOpen, kSetup };

    void onInitDone(OS_Status result, std::span<const uint8_t> iod) override;
    void onChannelOpened(OS_Status result, DL_Channel& channel) override;
    void onChannelSetup(OS_Status result, DL_Channel& channel) override;
    void onChannelClosed(OS_Status result, DL_Channel& channel) override;
    void onPlayDone(OS_Status result, double start, double end) override;
    void onPauseDone(OS_Status result) override;
    void onDeinitDone(OS_Status result) override;

    [[nodiscard]] std::shared_ptr<DL_Session> current() const;
    [[nodiscard]] DL_Session& forRequest() const;
    [[nodiscard]] DL_ReopeningChannel* findWrapper(const DL_Channel* channel) const;
    OS_Status wrapChannels(std::span<const uint8_t> iod);
    void onChannelAnswer(Request request, OS_Status result, DL_Channel& channel);
    void answer(Request request, OS_Status result, DL_ReopeningChannel& wrapper);

    void startReopen(Request request, DL_ReopeningChannel& wrapper);
    void openReplacement();
    void redoNextChannel();
    void redo(Request request, const DL_ReopeningChannel& wrapper);
    void replay();
    void switchOver();
    void abandonReopen();
    void finishReopen(OS_Status result);

    const std::string m_url;
    DL_SessionListener* m_listener = nullptr;
    const UT_Properties* m_properties = nullptr;
    std::vector<uint8_t> m_iod; ///< A copy, since the bytes must outlive any one session.

    mutable OS_Mutex m_mutex; ///< Guards changes of m_current against the queries.
    std::shared_ptr<DL_Session> m_current;
    std::shared_ptr<DL_Session> m_replacement; ///< After a re-open, the session that lost.
    std::vector<std::unique_ptr<DL_ReopeningChannel>> m_channels;

    State m_state = State::kNormal;
    bool m_playing = false;
    double m_playStart = 0.0;
    double m_playEnd = -1.0;
    OS_Status m_initError = kOk;

    Request m_refusedRequest = Request::kOpen;
    DL_ReopeningChannel* m_refusedChannel = nullptr;
    size_t m_nextToRedo = 0;
    std::unique_ptr<OS_Thread> m_opener;
};
