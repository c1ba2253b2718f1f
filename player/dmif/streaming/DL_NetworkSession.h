#pragma once

#include "general/util/UT_Properties.h"
#include "player/dmif/DL_Session.h"
#include "player/dmif/DL_Source.h"
#include "player/dmif/net/DL_Win32IODispatcher.h"
#include "player/dmif/rtp/DL_NetSession.h"
#include "player/dmif/rtp/DL_OCRFreezer.h"
#include "player/dmif/streaming/DL_NetChannel.h"

/// A presentation that arrives over the network: from an RTSP server, or as an SDP text describes it.
///
/// It owns the I/O thread, the protocol session and the channels, and translates between the media layer's
/// requests and the protocol's. Any thread may call it, since every call takes the dispatcher's lock; answers
/// come under that lock. It is initialised once, and must not be destroyed from inside an answer. A channel
/// is emptied by deinit but stays valid as long as the session, so a call may still be on its way into it.
class DL_NetworkSession final : public DL_Session, private DL_NetSessionListener {
public:
    enum class Property : uint32_t {
        kDuration = 1,   ///< double
        kURL = 2,        ///< const char*
        kBufferTime = 3, ///< double
        kIsLocal = 4,    ///< uint16_t
        kVideoSize = 5,  ///< uint32_t width and height
    };

    explicit DL_NetworkSession(DL_Source source,
                               std::unique_ptr<DL_SystemClock> clock = std::make_unique<DL_SystemClock>());
    ~DL_NetworkSession() override;

    void init(DL_SessionListener& listener, const UT_Properties* properties) override;
    void openChannel(DL_Channel& channel) override;
    void setupChannel(DL_Channel& channel, const DL_ChannelSetup& setup) override;
    /// The server is not told, and goes on sending.
    void closeChannel(DL_Channel& channel) override;
    void play(double start, double end, bool reposition) override;
    void pause() override;
    void deinit() override;

    void onReposition() override;
    DL_Channel* getChannel(uint32_t esId) override;
    DL_Channel* getChannelAt(size_t index) override;
    double getDuration() const override;
    const std::string& getURL() const override { return m_source.url; }
    bool isLocal() const override { return false; }
    double getBufferTime() const override { return m_bufferTime; }
    /// Whether one stream has reached the start of play.
    bool isPrebuffered() override { return hasReached(m_playStart, false); }
    /// Whether every stream has: each stream's clock decides what it hands on, its last unit above all.
    bool isBufferedUntil(double seconds) override { return hasReached(seconds, true); }
    bool isFrozen(double* freezeTime) override;
    /// Also watches the streams: one that has been silent for "network.silenceTimeout" seconds (10 by
    /// default, 0 for never) while playing has stalled or, in a presentation without an end, has ended.
    OS_Status getDeliveryStatus() override;
    std::unique_ptr<DL_Session> clone() const override;
    bool needsAllChannels() override;

    /// Copies a value into a buffer of exactly its size.
    OS_Status getProperty(Property property, std::span<std::byte> buffer, size_t* written = nullptr);

private:
    [[nodiscard]] bool hasReached(double seconds, bool everyStream);

    /// What getDeliveryStatus last saw of a stream, in ticks of the session's clock.
    struct Watch {
        DL_StreamProgress progress;
        uint32_t heardAt = 0;                   ///< When the datagram count last changed.
        bool wasHeard = false;                  ///< Since playing began.
        std::optional<uint64_t> datagramsAtBye; ///< Nothing came after the sender's goodbye while equal.
        bool isSilenceReported = false;
    };

    struct Stream {
        std::unique_ptr<DL_NetChannel> channel;
        bool isConnected = false; ///< The protocol has set it up, or has no need to.
        Watch watch;
    };

    /// How the streams stand, as getDeliveryStatus sees them.
    struct Outlook {
        bool isWatched = false; ///< Some attached stream has a transport.
        bool allSaidBye = true;
        bool allReachedEnd = true; ///< Their packets came up to the end of the range, within about a frame.
        bool allEnded = true;      ///< Said goodbye, or went silent without an end to wait for.
        bool anyStalled = false;
        bool allEmpty = true;
    };

    void OnOpenDone(OS_Status status, const DL_SDPSessionDescription* description,
                    std::span<const uint8_t> initialObjectDescriptor) override;
    void OnSetupDone(OS_Status status, DL_RTPTransport& transport) override;
    void OnPlayDone(OS_Status status, double start, double end) override;
    void OnPauseDone(OS_Status status) override;
    void OnTeardownDone(OS_Status status) override;
    void OnConnectionLost(OS_Status status) override;

    OS_Status makeNetSession(const UT_Properties* properties);
    OS_Status makeChannels(const DL_SDPSessionDescription& description, std::span<const uint8_t> iod);
    OS_Status makeDataBufferChannels(std::span<const uint8_t> iod);
    OS_Status findStream(const DL_Channel& channel, Stream*& stream);
    OS_Status noteSetupFailure(OS_Status status);
    Outlook watchStreams(uint32_t now);
    [[nodiscard]] OS_Status judge(const Outlook& outlook) const;
    [[nodiscard]] uint32_t getPlayOutTicks() const;
    [[nodiscard]] double getEndOf(const DL_NetChannel& channel) const;
    [[nodiscard]] bool hasReachedEnd(const DL_NetChannel& channel, const DL_StreamProgress& progress) const;
    [[nodiscard]] uint32_t getPatience(DL_NetChannel& channel) const;
    [[nodiscard]] bool isLive() const { return m_duration <= 0.0; }

    DL_Source m_source;
    std::unique_ptr<DL_SystemClock> m_clock;
    mutable DL_Win32IODispatcher m_dispatcher;
    DL_SessionListener* m_listener = nullptr;
    UT_Properties m_properties; ///< A copy, for the I/O thread.
    double m_bufferTime = 0.0;
    std::optional<DL_OCRFreezer> m_freezer;
    std::vector<Stream> m_streams;
    std::unique_ptr<DL_NetSession> m_netSession; ///< Stays after the teardown, which it reports itself.

    OS_Status m_initError = kOk; ///< Reported once the teardown that it causes is done.
    bool m_opened = false;
    double m_duration = -1.0;
    bool m_isISMA = false;

    bool m_playing = false;
    double m_playStart = -1.0;
    double m_playEnd = -1.0;
    uint32_t m_playAnswerTime = 0;

    uint32_t m_silenceTicks = 0;          ///< 0 when silence is never given up on.
    OS_Status m_setupFailure = kOk;       ///< Fails every later set-up: the presentation cannot be whole.
    OS_Status m_lostStatus = kOk;         ///< Of the control connection.
    std::optional<OS_Status> m_endStatus; ///< How getDeliveryStatus found the delivery to end, once it did.
    uint32_t m_endSeenAt = 0;
};
