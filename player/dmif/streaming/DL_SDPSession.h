#pragma once

#include "player/dmif/DL_Source.h"
#include "player/dmif/net/DL_IODispatcher.h"
#include "player/dmif/net/DL_SDPSessionDescription.h"
#include "player/dmif/net/DL_SystemClock.h"
#include "player/dmif/rtp/DL_TransportSet.h"

/// A presentation that is described by an SDP text and has no server to talk to: its streams are simply
/// listened to. Every request is answered before it returns.
class DL_SDPSession final : public DL_NetSession, private DL_TimerHandler {
public:
    /// The references are borrowed. Without `data`, the text is read from the file that Open names.
    DL_SDPSession(DL_IODispatcher& dispatcher, const DL_SystemClock& clock, DL_NetSessionListener& listener,
                  std::optional<DL_HostData> data)
        : m_dispatcher(dispatcher), m_clock(clock), m_listener(listener), m_data(data)
    {}
    ~DL_SDPSession() override { m_dispatcher.cancel(*this); }

    [[nodiscard]] SessionType GetSessionType() const override { return SESSION_TYPE_SDP; }
    void Open(std::string_view url) override;
    void Setup(DL_RTPTransport& transport) override;
    void Play(double start, double end, bool newPosition) override;
    void Pause() override;
    void Teardown() override;
    void Reposition() override {}
    void AddPlayListener(DL_PlayListener& listener) override { m_transports.addListener(listener); }
    [[nodiscard]] bool UsesWallClockPrebuffer() const override { return true; }

private:
    std::optional<float> onTimer(uint32_t now) override;

    OS_Status load(std::string_view url);
    OS_Status add(DL_RTPTransport& transport);
    OS_Status startAll(double start, double end, bool newPosition);

    DL_IODispatcher& m_dispatcher;
    const DL_SystemClock& m_clock;
    DL_NetSessionListener& m_listener;
    std::optional<DL_HostData> m_data;

    std::string m_text;
    DL_SDPSessionDescription m_description; ///< Points into the text.
    DL_TransportSet m_transports;
    bool m_playing = false;
    double m_start = 0.0;
    double m_end = -1.0;
};
