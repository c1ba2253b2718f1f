#pragma once

#include "lumisto/status.h"
#include "player/dmif/DL_Channel.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

class UT_Properties;

/// Receives the answers to the requests of a DL_Session, one for each.
class DL_SessionListener {
public:
    virtual ~DL_SessionListener() = default;

    /// `iod` is the initial object descriptor, valid until the session's deinit; empty on failure.
    virtual void onInitDone(OS_Status result, std::span<const uint8_t> iod) = 0;
    virtual void onChannelOpened(OS_Status result, DL_Channel& channel) = 0;
    virtual void onChannelSetup(OS_Status result, DL_Channel& channel) = 0;
    virtual void onChannelClosed(OS_Status result, DL_Channel& channel) = 0;
    /// The range, in seconds, that will really play, which may differ from the one asked for.
    virtual void onPlayDone(OS_Status result, double start, double end) = 0;
    virtual void onPauseDone(OS_Status result) = 0;
    virtual void onDeinitDone(OS_Status result) = 0;
};

/// One presentation, wherever it comes from: a file, the host, or a server.
///
/// Each request is answered exactly once, through the listener given to init, and its outcome is reported
/// nowhere else. A local session answers inside the call and a network session later, from its own thread;
/// DL_SerializedSession hides the difference. Queries return at once. Typical use:
///
///     DL_CreateSessionForURL(url, prototype);
///     auto working = prototype->clone();
///     DL_SerializedSession session(*working);
///     session.init(listener, properties);    // then, after each request and at each step:
///     session.processEvents();               // listener.onInitDone(kOk, iod)
///     session.setupChannel(*session.getChannel(esId), setup);
///     session.play(0.0, -1.0, true);
///     ...
///     session.deinit();                      // destroy the session once this is answered
class DL_Session {
public:
    virtual ~DL_Session() = default;

    /// Opens the presentation and makes its channels. The listener and the properties, which may be null, are
    /// borrowed until deinit has been answered.
    virtual void init(DL_SessionListener& listener, const UT_Properties* properties) = 0;
    /// Prepares a channel that may be attached later.
    virtual void openChannel(DL_Channel& channel) = 0;
    /// Attaches a channel.
    virtual void setupChannel(DL_Channel& channel, const DL_ChannelSetup& setup) = 0;
    /// Stops and detaches a channel.
    virtual void closeChannel(DL_Channel& channel) = 0;
    /// Starts every attached channel; a negative end means to the end. `reposition` is true for a preroll at
    /// a new position, and false when play goes on after a preroll or a pause for rebuffering.
    virtual void play(double start, double end, bool reposition) = 0;
    virtual void pause() = 0;
    /// Closes the presentation and destroys its channels.
    virtual void deinit() = 0;

    /// Announces a preroll at a position other than the current one, or that an open under way is no longer
    /// wanted, so that the answer awaited may come at once. Not a request: there is no answer.
    virtual void onReposition() = 0;

    /// Null when the presentation has no such stream.
    [[nodiscard]] virtual DL_Channel* getChannel(uint32_t esId) = 0;
    /// Null past the last channel.
    [[nodiscard]] virtual DL_Channel* getChannelAt(size_t index) = 0;
    /// Seconds; -1.0 when unknown.
    [[nodiscard]] virtual double getDuration() const = 0;
    [[nodiscard]] virtual const std::string& getURL() const = 0;
    /// Whether the data is at hand, so that the media layer can run its own clock.
    [[nodiscard]] virtual bool isLocal() const = 0;
    /// Seconds of prebuffering.
    [[nodiscard]] virtual double getBufferTime() const = 0;
    [[nodiscard]] virtual bool isPrebuffered() = 0;
    /// Whether what is due up to a media time has come, as it has for a player that shows that time in real
    /// time. A host that steps faster than a server sends waits for it.
    [[nodiscard]] virtual bool isBufferedUntil(double /*seconds*/) { return true; }
    /// Whether late data has stopped the streams' clocks; if so, a non-null `freezeTime` receives the media
    /// time, in seconds, at which they stopped.
    [[nodiscard]] virtual bool isFrozen(double* freezeTime) = 0;
    /// Not the answer to a request: kOk while the delivery goes on, kEndOfStream once a presentation without
    /// an end has ended, else why the delivery has stopped. Either comes once what was received has been
    /// handed out, or the buffer time after it was known.
    [[nodiscard]] virtual OS_Status getDeliveryStatus() { return kOk; }

    /// A new session of the same kind for the same source, not yet initialised.
    [[nodiscard]] virtual std::unique_ptr<DL_Session> clone() const = 0;

    /// Takes the picture size from the first visual channel whose decoder specific info gives one.
    /// Without one, the arguments keep their values.
    virtual bool detectVideoSize(uint32_t& width, uint32_t& height);

    /// Whether every channel must be opened right after init, even one that the scene does not refer to.
    [[nodiscard]] virtual bool needsAllChannels() { return false; }
};
