/*
 * Plays a whole sound from one static buffer. open() creates the buffer full of silence, and each
 * update() copies in what the stream can deliver, until the stream ends or the buffer is full;
 * later updates watch for the end of play. setBufferLength() has to come before open(), which
 * sizes the buffer.
 */
#include "player/renderer/DirectSound/RE_DDBufferedSoundChannel.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Status.h"
#include "general/util/UT_Numbers.h"

#include <tuple>

OS_Status RE_DDBufferedSoundChannel::setBufferLength(float seconds)
{
    m_bufferLength = seconds;
    return kOk;
}

size_t RE_DDBufferedSoundChannel::blocksToHold() const
{
    const double frames = static_cast<double>(m_format.rate) * m_bufferLength;
    // Two seconds at 44100 Hz in blocks of 1024 frames are 88200 / 1024 = 86.1, so 87 blocks. The
    // extra block holds the fraction, and keeps the buffer from being empty at length 0.
    return size_t{UT_saturate<uint32_t>(frames / m_format.framesPerBlock)} + 1;
}

OS_Status RE_DDBufferedSoundChannel::open(RE_AudioStream& stream)
{
    m_state = State::kLoading;
    m_loadedBytes = 0;
    OS_TRY(openBuffer(stream, PL_DSBufferDescription::kStatic));
    if (m_buffer && !fillWithSilence())
        OS_LOG_WARNING(m_logCategory, "Cannot fill buffer with silence");
    return kOk;
}

OS_Status RE_DDBufferedSoundChannel::start(double /*time*/)
{
    if (!m_buffer)
        return kOk;
    std::ignore = stop();
    // Lets update() look for the end of this play too. While the sound is still loading the state
    // stays, and loading goes on behind the play cursor.
    if (m_state == State::kFinished)
        m_state = State::kLoaded;
    if (const PL_DSResult result = m_buffer->setCurrentPosition(0); result != PL_DSResult::kOk)
        OS_LOG_WARNING(m_logCategory, "Cannot set play position to 0: %s",
                       RE_DDSoundRenderer::errorName(result));
    return RE_toStatus(check(m_buffer->play(false), "Cannot Play Static Buffer"));
}

OS_Status RE_DDBufferedSoundChannel::stop()
{
    // Only load() sets kLoaded, and it runs only with a buffer, so m_buffer needs no test here.
    if (m_state != State::kLoaded)
        return kOk;
    return RE_toStatus(check(m_buffer->stop(), "Cannot Stop Static Buffer"));
}

OS_Status RE_DDBufferedSoundChannel::update(double /*time*/)
{
    if (!m_buffer)
        return kOk;
    bool playing = true;
    if (m_state == State::kLoading)
        load();
    else if (m_state == State::kLoaded && m_buffer->getStatus(playing) == PL_DSResult::kOk && !playing)
        m_state = State::kFinished;
    return kOk;
}

void RE_DDBufferedSoundChannel::load()
{
    PL_DSBuffer::Regions regions;
    if (m_buffer->lock(0, m_bufferBytes, regions) != PL_DSResult::kOk)
        return;

    const size_t blockBytes = m_format.blockBytes();
    const size_t begin = m_loadedBytes;
    OS_Status status = kOk;
    // The buffer is a whole number of blocks, so the last read fits exactly.
    for (; m_loadedBytes < m_bufferBytes; m_loadedBytes += blockBytes) {
        double timeStamp = 0;
        status =
            m_stream->read(regions.first.subspan(m_loadedBytes, blockBytes), m_stream->getTime(), timeStamp);
        if (status != kOk)
            break;
    }
    std::ignore = m_buffer->unlock({regions.first.subspan(begin, m_loadedBytes - begin), {}});
    // kOk here means that the buffer is full. After any other status the next update() goes on
    // from m_loadedBytes.
    if (status == kOk || status == kEndOfStream)
        m_state = State::kLoaded;
}
