#pragma once

#include "player/dmif/net/DL_SystemClock.h"
#include "player/dmif/rtp/DL_NetSession.h"
#include "player/dmif/rtp/DL_TransportSet.h"
#include "player/dmif/rtsp/DL_RTSPReader.h"
#include "player/dmif/rtsp/DL_RTSPSettings.h"

#include <memory>
#include <string>

struct DL_RTSPConnection;

/// The RTSP client (RFC 2326): it connects to a server, directly, through a proxy or tunnelled through HTTP,
/// fetches the description, sets streams up, plays, pauses and tears down, and keeps the server's session
/// alive.
///
/// It works on the dispatcher's thread; every call, the destructor included, needs the dispatcher's lock or a
/// stopped dispatcher. After a failed open and after the teardown it has no socket and no timer left.
class DL_RTSPSession final : public DL_NetSession {
public:
    /// The first three are borrowed; the properties are only used here. `bufferTime` is in seconds.
    DL_RTSPSession(DL_IODispatcher& dispatcher, const DL_SystemClock& clock, DL_NetSessionListener& listener,
                   UT_Properties& properties, double bufferTime);
    ~DL_RTSPSession() override;

    [[nodiscard]] SessionType GetSessionType() const override { return SESSION_TYPE_RTSP; }
    void Open(std::string_view url) override;
    void Setup(DL_RTPTransport& transport) override;
    void Play(double start, double end, bool newPosition) override;
    void Pause() override;
    void Teardown() override;
    /// Makes an answer that is still awaited time out at once.
    void Reposition() override;
    void AddPlayListener(DL_PlayListener& listener) override { m_transports.addListener(listener); }
    [[nodiscard]] bool UsesWallClockPrebuffer() const override { return m_wallClockPrebuffer; }

    [[nodiscard]] bool isTunnelled() const { return m_settings.tunnel; }

    /// Null without a connection.
    [[nodiscard]] DL_RTSPReader* getReader() const;

private:
    using Header = std::pair<std::string_view, std::string_view>;

    static constexpr std::string_view kRetransmitProtocol = "our-retransmit";

    /// Brings the outcome of one kind of request to two member functions.
    class AnswerHandler final : public DL_RTSPResponseHandler {
    public:
        /// A status other than kOk from the first goes to the second.
        using OnAnswer = OS_Status (DL_RTSPSession::*)(const DL_RTSPMessage&, std::string_view body);
        using OnFailure = void (DL_RTSPSession::*)(OS_Status);

        AnswerHandler(DL_RTSPSession& session, OnAnswer onAnswer, OnFailure onFailure)
            : m_session(session), m_onAnswer(onAnswer), m_onFailure(onFailure)
        {}

        bool onError(OS_Status status) override;
        bool onResponse(const DL_RTSPMessage& message, std::string_view body) override;

    private:
        DL_RTSPSession& m_session;
        OnAnswer m_onAnswer;
        OnFailure m_onFailure;
    };

    /// Waits for the connection, or gives up on it.
    class ConnectHandler final : public DL_IOEventHandler, public DL_TimerHandler {
    public:
        explicit ConnectHandler(DL_RTSPSession& session) : m_session(session) {}

        void handleIOEvent(DL_IOHandle& handle, OS_Status status) override;
        std::optional<float> onTimer(uint32_t now) override;

    private:
        DL_RTSPSession& m_session;
    };

    /// Hears of a connection that fails while nothing waits for an answer.
    class ConnectionWatcher final : public DL_RTSPResponseHandler {
    public:
        explicit ConnectionWatcher(DL_RTSPSession& session) : m_session(session) {}

        bool onError(OS_Status status) override;
        bool onResponse(const DL_RTSPMessage& /*message*/, std::string_view /*body*/) override
        {
            return true;
        }

    private:
        DL_RTSPSession& m_session;
    };

    class KeepAliveTimer final : public DL_TimerHandler {
    public:
        explicit KeepAliveTimer(DL_RTSPSession& session) : m_session(session) {}

        std::optional<float> onTimer(uint32_t now) override { return m_session.sendKeepAlive(now); }

    private:
        DL_RTSPSession& m_session;
    };

    // The connection
    void openConnection(std::string_view url);
    OS_Status connect();
    OS_Status onConnected();
    void cleanup();
    void send(DL_RTSPMethod method, std::string_view url, std::span<const Header> headers,
              DL_RTSPResponseHandler* handler);
    OS_Status checkStatus(const DL_RTSPMessage& answer);
    void handleSetCookie(const DL_RTSPMessage& answer);
    void startKeepAlive();
    std::optional<float> sendKeepAlive(uint32_t now);

    // Opening and closing
    void describe(std::string_view contentType, AnswerHandler& handler);
    OS_Status onDescribeAnswer(const DL_RTSPMessage& answer, std::string_view body);
    OS_Status onIODAnswer(const DL_RTSPMessage& answer, std::string_view body);
    OS_Status onRedirect(const DL_RTSPMessage& request);
    void failOpen(OS_Status status);
    OS_Status onTeardownAnswer(const DL_RTSPMessage& answer, std::string_view body);
    void finishTeardown(OS_Status status);

    // Stream control
    [[nodiscard]] const std::string& getBaseURL() const;
    [[nodiscard]] std::string buildControlURL(const DL_RTPTransport& transport) const;
    [[nodiscard]] std::string buildAggregateURL() const;
    [[nodiscard]] static std::string buildTransport(const DL_RTPTransport& transport);
    OS_Status onSetupAnswer(const DL_RTSPMessage& answer, std::string_view body);
    void failSetup(OS_Status status);
    void sendPlay();
    OS_Status onPlayAnswer(const DL_RTSPMessage& answer, std::string_view body);
    void finishPlay();
    void failPlay(OS_Status status);
    OS_Status onPauseAnswer(const DL_RTSPMessage& answer, std::string_view body);
    void finishPause(OS_Status status) { m_listener.OnPauseDone(status); }
    OS_Status parseSession(const DL_RTSPMessage& answer);
    OS_Status parseRange(const DL_RTSPMessage& answer);
    [[nodiscard]] static double parsePrebuffer(const DL_RTSPMessage& answer);
    OS_Status parseRTPInfo(const DL_RTSPMessage& answer);
    [[nodiscard]] DL_RTPTransport* findTransportByURL(std::string_view url) const;

    DL_IODispatcher& m_dispatcher;
    const DL_SystemClock& m_clock;
    DL_NetSessionListener& m_listener;
    DL_RTSPSettings m_settings;
    double m_bufferTime;

    std::string m_url;
    std::optional<std::string> m_redirectLocation; ///< Where to go once the teardown is done.
    unsigned m_redirectCount = 0;
    std::unique_ptr<DL_RTSPConnection> m_connection;
    uint32_t m_cseq = 0;

    DL_TransportSet m_transports;
    DL_RTPTransport* m_currentSetupChannel = nullptr;
    DL_PlayInfo m_play;
    bool m_playing = false;
    bool m_playsWithoutRequest = false;
    bool m_wallClockPrebuffer = false;

    // These outlive every connection, so none is destroyed while it runs.
    ConnectHandler m_connectHandler{*this};
    ConnectionWatcher m_connectionWatcher{*this};
    KeepAliveTimer m_keepAliveTimer{*this};
    AnswerHandler m_describeHandler{*this, &DL_RTSPSession::onDescribeAnswer, &DL_RTSPSession::failOpen};
    AnswerHandler m_iodHandler{*this, &DL_RTSPSession::onIODAnswer, &DL_RTSPSession::failOpen};
    AnswerHandler m_setupHandler{*this, &DL_RTSPSession::onSetupAnswer, &DL_RTSPSession::failSetup};
    AnswerHandler m_playHandler{*this, &DL_RTSPSession::onPlayAnswer, &DL_RTSPSession::failPlay};
    AnswerHandler m_pauseHandler{*this, &DL_RTSPSession::onPauseAnswer, &DL_RTSPSession::finishPause};
    AnswerHandler m_teardownHandler{*this, &DL_RTSPSession::onTeardownAnswer,
                                    &DL_RTSPSession::finishTeardown};
};
