#include "player/dmif/streaming/DL_PacketStreamSession.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Status.h"
#include "general/util/UT_BitWriter.h"
#include "player/dmif/DL_VideoSize.h"
#include "player/dmif/local/DL_PlaceholderScenes.h"

#include <tuple>

namespace {

constexpr uint32_t kSceneESID = 1;
constexpr uint32_t kODESID = 2;

// clang-format off
constexpr std::array<uint8_t, 55> kObjectDescriptor = {
    0x01, 0x35, 0x00, 0x5F,                         // ObjectDescriptor 1
    0x03, 0x1A, 0x00, kSceneESID, 0x00,             //   ES_Descriptor
    0x04, 0x12, 0x02, 0x0D, 0x00, 0x00, 0x64,       //     DecoderConfig: BIFS version 2, 100 bytes,
    0x00, 0x00, 0x03, 0x20, 0x00, 0x00, 0x00, 0x00, //       at most 800 bit/s
    0x05, 0x03, 0x00, 0x00, 0x40,                   //       a command stream without ids or a size
    0x06, 0x01, 0x02,                               //     SLConfig, predefined
    0x03, 0x15, 0x00, kODESID, 0x00,                //   ES_Descriptor
    0x04, 0x0D, 0x01, 0x05, 0x00, 0x00, 0x64,       //     DecoderConfig: object descriptors, 100 bytes,
    0x00, 0x00, 0x03, 0x20, 0x00, 0x00, 0x00, 0x00, //       at most 800 bit/s
    0x06, 0x01, 0x02,                               //     SLConfig, predefined
};
// clang-format on

/// How a kind of stream is presented.
struct MediaProfile {
    std::span<const uint8_t> scene;
    uint16_t objectDescriptorId; ///< The one that the scene names.
    uint8_t objectTypeIndication;
    uint32_t bufferSizeDB;
    uint32_t maxBitrate;
};

constexpr MediaProfile kVideoProfile{kVideoPlaceholderScene, 20, 0x20, 512000, 1572864};
constexpr MediaProfile kAudioProfile{kAudioPlaceholderScene, 10, 0x40, 5000, 262144};

/// The ObjectDescriptorUpdate (ISO/IEC 14496-1) that announces the stream.
std::vector<uint8_t> makeUpdate(const MediaProfile& profile, const DL_Channel& media)
{
    UT_BitWriter out;
    const auto beginElement = [&](auto tag, uint8_t size) {
        out.writeBits(static_cast<uint8_t>(tag), 8);
        out.writeBits(size, 8);
    };
    beginElement(0x01, 27); // ObjectDescriptorUpdate
    beginElement(0x01, 25); // ObjectDescriptor
    out.writeBits(profile.objectDescriptorId, 10);
    out.writeBits(0b011111, 6); // URL_Flag, reserved
    beginElement(0x03, 21);     // ES_Descriptor
    out.writeBits(media.getESID(), 16);
    out.writeBits(0, 8);    // flags, streamPriority
    beginElement(0x04, 13); // DecoderConfigDescriptor
    out.writeBits(profile.objectTypeIndication, 8);
    out.writeBits(static_cast<uint32_t>(media.getStreamType()), 6);
    out.writeBits(0b01, 2); // upStream, reserved
    out.writeBits(profile.bufferSizeDB, 24);
    out.writeBits(profile.maxBitrate, 32);
    out.writeBits(0, 32);  // avgBitrate
    beginElement(0x06, 1); // SLConfigDescriptor
    out.writeBits(2, 8);   // predefined
    return out.getBytes();
}

} // namespace

void DL_PacketStreamSession::init(DL_SessionListener& listener, const UT_Properties* /*properties*/)
{
    m_listener = &listener;
    const OS_Status status =
        m_media ? kSessionAlreadyInitialized : OS_guarded([this] { return makeChannels(); });
    listener.onInitDone(status, status == kOk ? kObjectDescriptor : std::span<const uint8_t>());
}

OS_Status DL_PacketStreamSession::makeChannels()
{
    auto media = std::make_unique<DL_PacketStreamChannel>(m_source, m_clock);
    OS_TRY(media->init());
    if (media->getESID() == kSceneESID || media->getESID() == kODESID)
        return kInternalError;

    const MediaProfile& profile =
        media->getStreamType() == OD_StreamType::kVisual ? kVideoProfile : kAudioProfile;
    const double duration = media->getDuration();
    m_bifsChannel =
        std::make_unique<DL_NetworkDataBufferChannel>(m_clock, profile.scene, kSceneESID, duration);
    OS_TRY(m_bifsChannel->Setup());
    m_odChannel = std::make_unique<DL_NetworkDataBufferChannel>(m_clock, makeUpdate(profile, *media), kODESID,
                                                                duration);
    OS_TRY(m_odChannel->Setup());
    m_media = std::move(media);
    return kOk;
}

DL_NetChannel* DL_PacketStreamSession::asBuiltIn(const DL_Channel& channel) const
{
    for (DL_NetChannel* builtIn : {m_bifsChannel.get(), m_odChannel.get()}) {
        if (builtIn == &channel)
            return builtIn;
    }
    OS_ASSERT_TEXT(&channel == m_media.get(),
                   "channel == this || channel == m_bifsChannel || channel == m_odChannel");
    return nullptr;
}

void DL_PacketStreamSession::openChannel(DL_Channel& channel)
{
    std::ignore = asBuiltIn(channel); // Asserts that it is one of this session's.
    m_listener->onChannelOpened(kOk, channel);
}

void DL_PacketStreamSession::setupChannel(DL_Channel& channel, const DL_ChannelSetup& setup)
{
    if (DL_NetChannel* builtIn = asBuiltIn(channel))
        return m_listener->onChannelSetup(builtIn->Attach(setup), channel);
    m_media->setAttached(true);
    m_listener->onChannelSetup(kOk, channel);
}

void DL_PacketStreamSession::closeChannel(DL_Channel& channel)
{
    if (DL_NetChannel* builtIn = asBuiltIn(channel))
        builtIn->Detach();
    else
        m_media->setAttached(false);
    m_listener->onChannelClosed(kOk, channel);
}

void DL_PacketStreamSession::play(double start, double end, bool reposition)
{
    if (!m_media || m_playing)
        return m_listener->onPlayDone(m_media ? kSessionAlreadyPlaying : kSessionNotInitialized, start, end);
    m_playing = true;
    const DL_PlayInfo play{.now = m_clock.now(), .start = start, .end = end, .newPosition = reposition};
    std::ignore = m_odChannel->OnPlay(play);
    std::ignore = m_bifsChannel->OnPlay(play);
    m_media->start(start, end, reposition);
    m_listener->onPlayDone(kOk, start, end);
}

void DL_PacketStreamSession::pause()
{
    if (!m_playing)
        return m_listener->onPauseDone(kSessionNotPlaying);
    m_playing = false;
    m_media->stop();
    m_listener->onPauseDone(kOk);
}

DL_Channel* DL_PacketStreamSession::getChannel(uint32_t esId)
{
    if (!m_media)
        return nullptr;
    if (esId == kSceneESID)
        return m_bifsChannel.get();
    if (esId == kODESID)
        return m_odChannel.get();
    return esId == m_media->getESID() ? m_media.get() : nullptr;
}

DL_Channel* DL_PacketStreamSession::getChannelAt(size_t index)
{
    return index < UINT16_MAX ? getChannel(static_cast<uint32_t>(index + 1)) : nullptr;
}

std::unique_ptr<DL_Session> DL_PacketStreamSession::clone() const
{
    return std::make_unique<DL_PacketStreamSession>(m_url, m_source);
}

bool DL_PacketStreamSession::detectVideoSize(uint32_t& width, uint32_t& height)
{
    return m_media && DL_DetectVideoSize(*m_media, width, height);
}
