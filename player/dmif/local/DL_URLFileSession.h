#pragma once

#include "player/dmif/DL_Session.h"
#include "player/dmif/DL_Source.h"

#include <memory>

/// A small text that points at the real presentation: "url=" and a URL, which may be relative, or else an SDP
/// description in place.
///
/// Init reads the text and makes the session for it, and from then on everything is passed to that target,
/// which answers the listener itself. Without a target, requests fail with kSessionNotInitialized.
class DL_URLFileSession final : public DL_Session {
public:
    explicit DL_URLFileSession(DL_Source source) : m_source(std::move(source)) {}

    void init(DL_SessionListener& listener, const UT_Properties* properties) override;
    void openChannel(DL_Channel& channel) override;
    void setupChannel(DL_Channel& channel, const DL_ChannelSetup& setup) override;
    void closeChannel(DL_Channel& channel) override;
    void play(double start, double end, bool reposition) override;
    void pause() override;
    void deinit() override;
    void onReposition() override;

    DL_Channel* getChannel(uint32_t esId) override { return m_target ? m_target->getChannel(esId) : nullptr; }
    DL_Channel* getChannelAt(size_t index) override
    {
        return m_target ? m_target->getChannelAt(index) : nullptr;
    }
    double getDuration() const override { return m_target ? m_target->getDuration() : -1.0; }
    const std::string& getURL() const override { return m_target ? m_target->getURL() : m_source.url; }
    bool isLocal() const override { return m_target && m_target->isLocal(); }
    double getBufferTime() const override { return m_target ? m_target->getBufferTime() : -1.0; }
    bool isPrebuffered() override { return m_target && m_target->isPrebuffered(); }
    bool isBufferedUntil(double seconds) override { return m_target && m_target->isBufferedUntil(seconds); }
    bool isFrozen(double* freezeTime) override { return m_target && m_target->isFrozen(freezeTime); }
    OS_Status getDeliveryStatus() override { return m_target ? m_target->getDeliveryStatus() : kOk; }
    bool needsAllChannels() override { return m_target && m_target->needsAllChannels(); }
    bool detectVideoSize(uint32_t& width, uint32_t& height) override
    {
        return m_target && m_target->detectVideoSize(width, height);
    }

    /// The clone reads the text again.
    std::unique_ptr<DL_Session> clone() const override
    {
        return std::make_unique<DL_URLFileSession>(m_source);
    }

private:
    OS_Status makeTarget();

    const DL_Source m_source;
    int m_depth = 1; ///< How many URL files have led here, this one included.
    DL_SessionListener* m_listener = nullptr;
    std::unique_ptr<DL_Session> m_target;
};
