#pragma once

#include "player/dmif/DL_Session.h"
#include "player/dmif/DL_Source.h"
#include "player/dmif/local/DL_LocalChannel.h"

#include <cstdint>
#include <memory>
#include <vector>

/// A presentation whose data is at hand: every request is answered inside the call, and nothing is buffered.
/// A kind of session supplies open(), which makes the channels; this class plays them together.
class DL_LocalSession : public DL_Session {
public:
    ~DL_LocalSession() override;

    void init(DL_SessionListener& listener, const UT_Properties* properties) final;
    void openChannel(DL_Channel& channel) final;
    /// A channel that is set up during play joins in at once.
    void setupChannel(DL_Channel& channel, const DL_ChannelSetup& setup) override;
    void closeChannel(DL_Channel& channel) override;
    void play(double start, double end, bool reposition) override;
    void pause() override;
    void deinit() override;

    void onReposition() final {}
    DL_Channel* getChannel(uint32_t esId) final;
    DL_Channel* getChannelAt(size_t index) final;
    const std::string& getURL() const final { return m_source.url; }
    bool isLocal() const final { return true; }
    double getBufferTime() const final { return 0.0; }
    bool isPrebuffered() final { return true; }
    bool isFrozen(double*) final { return false; }

protected:
    explicit DL_LocalSession(DL_Source source) : m_source(std::move(source)) {}

    /// Opens the source, and fills in the channels and the initial object descriptor.
    virtual OS_Status open() = 0;

    /// Undoes open(), even one that failed half-way.
    virtual void close();

    /// The end that the answer to a play reports; `end` is negative when the range is open.
    [[nodiscard]] virtual double limitEnd(double end) const { return end; }

    /// One of this session's own channels; any other is reported as an assertion and gives null.
    [[nodiscard]] DL_LocalChannel* findChannel(const DL_Channel& channel) const;

    /// A request that comes before any init has nobody to answer to.
    template <typename Answer, typename... Arguments>
    void answer(Answer slot, Arguments&&... arguments) const
    {
        if (m_listener)
            (m_listener->*slot)(std::forward<Arguments>(arguments)...);
    }

    const DL_Source m_source;
    std::vector<std::unique_ptr<DL_LocalChannel>> m_channels;
    std::vector<uint8_t> m_iod;

private:
    OS_Status playChannel(DL_LocalChannel& channel, double& playedStart) const;
    void stopChannels();

    DL_SessionListener* m_listener = nullptr;
    bool m_initialized = false;
    bool m_playing = false;
    int64_t m_playTime = 0;
    double m_requestedStart = 0.0;
    double m_requestedEnd = 0.0;
};
