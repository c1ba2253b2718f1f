#include "player/media/ML_MediaStream.h"

#include "general/os/OS_Config.h"
#include "general/os/OS_Debug.h"
#include "player/dmif/DL_Channel.h"

#include <tuple>
#include <utility>

ML_MediaStream::ML_MediaStream(const OD_ESDescriptor& esd, DL_Channel& channel, const ML_Clock* clock)
    : m_esd(esd),
      m_channel(channel),
      m_channelClock(channel),
      m_clock(clock ? *clock : m_channelClock),
      m_buffer(esd, channel, m_clock)
{}

ML_MediaStream::~ML_MediaStream()
{
    if (isPlaying())
        stop(0); // where the clock stands no longer matters
    if (m_decoder && m_decoderHeld)
        std::ignore = m_decoder->stop();
    if (m_decoder)
        m_decoder->close();
}

OS_Status ML_MediaStream::init(const ML_DecoderContext& context)
{
    if (!OS_ASSERT_TEXT(m_state == State::kCreated, "m_state == CREATED"))
        return kInternalError;

    // The decoder's configuration may be completed or repaired; the channel is set up with the sender's.
    OD_ESDescriptor esd = m_esd;
    if (std::vector<uint8_t>& info = esd.decoderConfig.decoderSpecificInfo; info.empty()) {
        const std::span<const uint8_t> known = m_channel.getDecoderSpecificInfo();
        info.assign(known.begin(), known.end());
    }

    std::unique_ptr<ML_MediaDecoder> decoder;
    OS_TRY(ML_MediaDecoder::create(esd, OS_getConfigFlag("media.threadedDecoder", true), decoder));
    OS_TRY(decoder->open(esd, m_buffer, context));
    m_decoder = std::move(decoder);
    m_state = State::kDetached;
    return kOk;
}

void ML_MediaStream::attach()
{
    OS_ASSERT_TEXT(m_state == State::kDetached, "m_state == DETACHED");
    m_attachStatus = kNotReady;
    m_state = State::kAttaching;
}

void ML_MediaStream::attachDone(OS_Status status)
{
    // A second answer, meant for an earlier stream on the same channel, must not upset a running decoder.
    if (!OS_ASSERT_TEXT(m_state == State::kAttaching, "m_state == ATTACHING"))
        return;
    m_attachStatus = status;
    m_state = status == kOk ? State::kAttached : State::kDetached;
}

void ML_MediaStream::play(double start, double end, bool clockOnly, bool resumes)
{
    OS_ASSERT_TEXT(m_state == State::kAttached, "m_state == ATTACHED");
    if (!clockOnly || getStreamType() == OD_StreamType::kObjectDescriptor) {
        const bool held = std::exchange(m_decoderHeld, false);
        resumes = resumes && held;
        if (held && !resumes)
            std::ignore = m_decoder->stop();
        if (!resumes)
            std::ignore = m_decoder->start(); // A decoder that could not start says so when it decodes.
        m_buffer.start(end, resumes);
        m_state = State::kPlaying;
    }
    m_channelClock.start(start);
    m_framesSincePlay = 0;
    m_hasAnswered = false;
}

void ML_MediaStream::stop(uint64_t lastStep)
{
    OS_ASSERT_TEXT(m_state == State::kPlaying, "m_state == PLAYING");
    m_decoderHeld = changesWhatLasts();
    if (!m_decoderHeld)
        std::ignore = m_decoder->stop();
    m_buffer.stop();
    m_state = State::kAttached;
    m_channelClock.stop(lastStep);
}

bool ML_MediaStream::isReady() const
{
    if (getStreamType() != OD_StreamType::kObjectDescriptor)
        return true;
    // A stream whose channel was refused, or that came too late for this preroll, has nothing to wait for.
    if (!isPlaying())
        return m_state != State::kAttaching;
    return m_hasAnswered || m_buffer.getCurrentCTS() >= 0;
}

OS_Status ML_MediaStream::decode(double time, UT_DecodedUnit& decoded)
{
    const OS_Status status = m_decoder->decode(time, 0, decoded);
    if (status == kOk)
        countFrame();
    m_hasAnswered |= status != kNoData;
    return status;
}

bool ML_MediaStream::changesWhatLasts() const
{
    return getStreamType() == OD_StreamType::kSceneDescription
           || getStreamType() == OD_StreamType::kObjectDescriptor;
}

void ML_MediaStream::countFrame()
{
    ++m_framesSincePlay;
    ++m_framesInTotal;
}

double ML_MediaStream::getDuration() const
{
    return m_channel.getDuration();
}
