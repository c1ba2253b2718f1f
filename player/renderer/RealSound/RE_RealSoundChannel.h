#pragma once

#include "platform/sound/PL_RealPlayer.h"
#include "player/renderer/RE_AudioStream.h"
#include "player/renderer/RE_SoundChannel.h"

#include <atomic>
#include <vector>

/// Writes timed stereo blocks into an audio stream of the host whenever the host asks for data. The first
/// channel of a media session also makes the host's play time that session's clock.
///
/// The renderer and the host share it by counted references, which any thread may take and drop; once
/// detached it is inert. Everything else, the data callback included, is for the host thread.
class RE_RealSoundChannel final : public RE_SoundChannel, public PL_RealDataCallback {
public:
    [[nodiscard]] static PL_RealRef<RE_RealSoundChannel> create(RE_SoundRenderer& owner,
                                                                PL_RealStream* hostStream);

    OS_Status open(RE_AudioStream& stream) override;
    OS_Status start(double /*time*/) override { return setPlaying(true); }
    OS_Status stop() override { return setPlaying(false); }
    OS_Status update(double /*time*/) override { return setPlaying(m_wanted); }
    OS_Status setPan(float) override { return kOk; }
    OS_Status setVolume(float volume) override;
    OS_Status setBufferLength(float) override { return kOk; }

    /// Lets go of the stream and of everything of the host's.
    void detach();

    PL_RealResult queryInterface(const PL_InterfaceId& id, PL_RealUnknown*& object) override;
    uint32_t addRef() override;
    uint32_t release() override;
    PL_RealResult onDataNeeded(uint32_t streamTime, uint32_t minimumDuration) override;

private:
    struct HostObjects {
        PL_RealRef<PL_RealStream> stream;
        PL_RealRef<PL_RealUnknown> values;
        PL_RealRef<PL_RealSource> source;
        PL_RealRef<PL_RealPlayer> player;
        PL_RealRef<PL_RealUnknown> context;
        PL_RealRef<PL_RealUnknown> engine;
        PL_RealRef<PL_RealPlayer> playerInUse; ///< That of the session's clock, if it has one of ours.
        PL_RealRef<PL_RealClassFactory> factory;
        PL_RealRef<PL_RealAudioPlayer> audioPlayer;
        PL_RealRef<PL_RealAudioStream> audioStream;
        PL_RealRef<IRMAAudioStream2> audioStream2; ///< Not every host has it.
    };

    RE_RealSoundChannel(RE_SoundRenderer& owner, PL_RealStream* hostStream);
    ~RE_RealSoundChannel() override { detach(); }

    PL_RealResult connect();
    OS_Status setPlaying(bool wanted);
    [[nodiscard]] bool readBlock(double offset, double& timeStamp);
    [[nodiscard]] int64_t getExpectedTime();
    PL_RealResult writeBlock(int64_t time, int64_t cutDuration, int64_t& remaining);

    HostObjects m_host;
    bool m_registered = false;

    RE_AudioStream* m_stream = nullptr;
    RE_AudioFormat m_format; ///< As written, so always stereo.
    bool m_expandMono = false;
    int64_t m_blockDuration = 0; ///< In whole milliseconds.
    std::vector<uint8_t> m_block;
    float m_volume = 1;

    bool m_wanted = false;
    bool m_active = false; ///< Whether the stream was playing at the last look.
    bool m_changed = true; ///< The next block does not follow on from the last.
    std::atomic<int32_t> m_references = 0;
};
