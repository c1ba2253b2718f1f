/*
 * The base class calls open() from init(), which turns the URL into a path, opens the one channel
 * on it and encodes the object descriptor that the listener then receives. After that, play() and
 * pause() go straight to the first channel, and an empty channel list is what marks the session as
 * not open.
 */
#include "player/dmif/local/DL_ESSession.h"

#include "general/os/OS_Clock.h"
#include "general/os/OS_Debug.h"
#include "player/dmif/local/DL_DescriptorWriter.h"
#include "player/dmif/local/DL_ESChannel.h"

namespace {

constexpr uint16_t kObjectDescriptorID = 1;
constexpr uint16_t kESID = 1;

} // namespace

OS_Status DL_ESSession::open()
{
    if (getURL().empty())
        return kOutOfMemory;
    std::string path;
    OS_TRY(m_source.getPath(path));

    auto channel = std::make_unique<DL_ESChannel>();
    channel->setName(getURL());
    UT_StreamInfo stream;
    OS_TRY(channel->open(path, kESID, {}, stream));
    m_pictureSize = channel->getPictureSize();
    // The decoder specific info in `stream` belongs to the channel. Moving the pointer keeps the
    // channel alive, so makeDescriptor() can still read it.
    m_channels.push_back(std::move(channel));
    return makeDescriptor(stream);
}

bool DL_ESSession::detectVideoSize(uint32_t& width, uint32_t& height)
{
    if (!m_pictureSize)
        return DL_LocalSession::detectVideoSize(width, height);
    width = m_pictureSize->width;
    height = m_pictureSize->height;
    return true;
}

OS_Status DL_ESSession::makeDescriptor(const UT_StreamInfo& stream)
{
    OD_ESDescriptor esd;
    esd.ES_ID = kESID;
    esd.decoderConfig = DL_MakeDecoderConfig(stream);
    OD_ObjectDescriptor od;
    od.objectDescriptorID = kObjectDescriptorID;
    od.addESD(std::move(esd));

    DL_DescriptorWriter writer;
    OS_TRY(writer.writeObjectDescriptor(od));
    // The limit is that of a two-byte size, and m_iod is set only after the check.
    if (!OS_ASSERT_TEXT(writer.size() < DL_DescriptorWriter::kTwoByteLimit, "m_iodLength < (1 << 14)"))
        return kInternalError;
    m_iod = writer.getBytes();
    return kOk;
}

void DL_ESSession::closeChannel(DL_Channel& channel)
{
    // Detaching leaves the channel's play state alone, unlike closeChannel() in the base class,
    // which stops it first.
    DL_LocalChannel* own = findChannel(channel);
    if (own)
        own->detach();
    answer(&DL_SessionListener::onChannelClosed, own ? kOk : kUnknownESID, channel);
}

void DL_ESSession::play(double start, double end, bool)
{
    // A second play() without a pause() simply seeks again. On failure both reported times are
    // 0.0.
    const auto now = static_cast<int64_t>(OS_getMilliseconds());
    double playedStart = 0.0;
    const OS_Status status =
        m_channels.empty() ? kSessionNotInitialized : m_channels.front()->play(now, start, end, playedStart);
    answer(&DL_SessionListener::onPlayDone, status, playedStart, status == kOk ? end : 0.0);
}

void DL_ESSession::pause()
{
    if (m_channels.empty())
        return answer(&DL_SessionListener::onPauseDone, kSessionNotInitialized);
    m_channels.front()->stop();
    answer(&DL_SessionListener::onPauseDone, kOk);
}

void DL_ESSession::deinit()
{
    // close() also works on a session that never opened, so the answer is kOk in either case.
    close();
    answer(&DL_SessionListener::onDeinitDone, kOk);
}
