#pragma once

#include "player/dmif/rtp/DL_NetSession.h"

#include <vector>

/// The streams that a protocol session has set up, and its play listeners: all that it starts and stops
/// together. Both are borrowed, and visited in the order they were added.
class DL_TransportSet {
public:
    /// Seconds between two calls of `tick`.
    static constexpr float kTickInterval = 0.5f;

    void add(DL_RTPTransport& transport) { m_transports.push_back(&transport); }
    void addListener(DL_PlayListener& listener) { m_listeners.push_back(&listener); }

    [[nodiscard]] std::span<DL_RTPTransport* const> getTransports() const { return m_transports; }
    [[nodiscard]] bool hasListeners() const { return !m_listeners.empty(); }

    /// True, with a warning that the request is ignored, when the transport is set up already.
    [[nodiscard]] bool isRepeatedSetup(const DL_RTPTransport& transport) const;

    /// Starts the transports, then tells the listeners. A failure leaves every transport stopped.
    OS_Status start(const DL_PlayInfo& play);
    void reportPlayFailed();
    void tick();
    /// Stops the transports that are started.
    void stop();
    /// Stops the transports and forgets them. The listeners stay.
    void clear();

private:
    OS_Status startAll(const DL_PlayInfo& play);

    std::vector<DL_RTPTransport*> m_transports;
    std::vector<DL_PlayListener*> m_listeners;
};
