#pragma once

#include "player/dmif/DL_Session.h"
#include "player/dmif/streaming/DL_NetworkDataBufferChannel.h"
#include "player/dmif/streaming/DL_PacketStreamChannel.h"

/// Makes a presentation of one stream whose packets the host receives itself, by putting a scene and an
/// object-descriptor stream around it. It runs on the host's thread and answers every request at once.
class DL_PacketStreamSession final : public DL_Session {
public:
    /// The source is borrowed, and not called before init.
    DL_PacketStreamSession(std::string url, DL_PacketSource& source) : m_url(std::move(url)), m_source(source)
    {}

    void init(DL_SessionListener& listener, const UT_Properties* properties) override;
    void openChannel(DL_Channel& channel) override;
    void setupChannel(DL_Channel& channel, const DL_ChannelSetup& setup) override;
    void closeChannel(DL_Channel& channel) override;
    void play(double start, double end, bool reposition) override;
    void pause() override;
    void deinit() override { m_listener->onDeinitDone(kOk); }

    void onReposition() override {}
    DL_Channel* getChannel(uint32_t esId) override;
    /// By ES id from 1, so the media stream is listed only when its id is 3.
    DL_Channel* getChannelAt(size_t index) override;
    double getDuration() const override { return m_media ? m_media->getDuration() : -1.0; }
    const std::string& getURL() const override { return m_url; }
    bool isLocal() const override { return true; }
    double getBufferTime() const override { return 0.0; }
    bool isPrebuffered() override { return true; }
    bool isFrozen(double* /*freezeTime*/) override { return false; }
    std::unique_ptr<DL_Session> clone() const override;
    bool detectVideoSize(uint32_t& width, uint32_t& height) override;
    bool needsAllChannels() override { return true; }

private:
    OS_Status makeChannels();
    /// Null for the media channel.
    [[nodiscard]] DL_NetChannel* asBuiltIn(const DL_Channel& channel) const;

    std::string m_url;
    DL_PacketSource& m_source;
    DL_SessionListener* m_listener = nullptr;
    DL_SystemClock m_clock;
    bool m_playing = false;

    std::unique_ptr<DL_NetworkDataBufferChannel> m_bifsChannel;
    std::unique_ptr<DL_NetworkDataBufferChannel> m_odChannel;
    std::unique_ptr<DL_PacketStreamChannel> m_media; ///< Null until init has succeeded.
};
