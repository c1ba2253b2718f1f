/*
 * Loads a sound of up to a set length into memory, block by block, and plays it as a single buffer
 * on a device that the channels share. The length must be set before open(), which sizes the
 * memory from it; update() then fills that memory, and start() queues it afresh each time.
 */
#include "player/renderer/QTSound/RE_QTBufferedSoundChannel.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Status.h"
#include "general/util/UT_Numbers.h"

#include <mutex>

namespace {

/// A block is asked for at a time safely inside it.
constexpr double kReadAheadBlocks = 1.2;

std::shared_ptr<PL_SMChannel> sharedDevice()
{
    static std::mutex mutex;
    // Holds no ownership, so the device goes with the last channel that uses it, and the next call
    // opens a new one.
    static std::weak_ptr<PL_SMChannel> shared;

    const std::scoped_lock lock(mutex);
    std::shared_ptr<PL_SMChannel> device = shared.lock();
    if (!device) {
        std::unique_ptr<PL_SMChannel> opened;
        if (PL_SMChannel::open(nullptr, opened) != PL_SMResult::kOk)
            OS_LOG_WARNING(nullptr, "Failed to create a sound channel...");
        shared = device = std::move(opened);
    }
    return device;
}

} // namespace

RE_QTBufferedSoundChannel::RE_QTBufferedSoundChannel(RE_SoundRenderer& owner) : RE_QTSoundChannel(owner)
{
    m_device = sharedDevice();
}

OS_Status RE_QTBufferedSoundChannel::setBufferLength(float seconds)
{
    m_bufferLength = seconds;
    return kOk;
}

OS_Status RE_QTBufferedSoundChannel::open(RE_AudioStream& stream)
{
    m_loaded = false;
    m_blocksRead = 0;
    OS_TRY(readFormat(stream));

    m_frames = UT_saturate<uint32_t>(static_cast<double>(m_format.rate) * m_bufferLength);
    // One block more than the whole ones, for the remainder: 22050 frames in blocks of 1000 give
    // 22 + 1 blocks, of which update() reads 22.
    const size_t bytes =
        (m_frames / static_cast<size_t>(m_format.framesPerBlock) + 1) * m_format.blockBytes();
    return OS_guarded([&] {
        m_memory = PL_SoundMemory::reserve(bytes);
        if (!m_memory)
            return kOutOfMemory;
        // The fraction of a block at the end is played but never loaded.
        m_samples.assign(bytes, getDeviceFormat().silence());
        m_stream = &stream;
        return kOk;
    });
}

OS_Status RE_QTBufferedSoundChannel::start(double /*time*/)
{
    if (m_loaded)
        queueSamples(std::span(m_samples).first(m_frames * m_format.frameBytes()));
    return kOk;
}

OS_Status RE_QTBufferedSoundChannel::stop()
{
    if (m_loaded)
        sendQuiet();
    return kOk;
}

OS_Status RE_QTBufferedSoundChannel::update(double /*time*/)
{
    const auto framesPerBlock = static_cast<size_t>(m_format.framesPerBlock);
    for (OS_Status status = kOk; m_stream && !m_loaded && status == kOk;) {
        const size_t blockBytes = m_format.blockBytes();
        double timeStamp = 0;
        status = m_stream->read(std::span(m_samples).subspan(m_blocksRead * blockBytes, blockBytes),
                                m_readTime, timeStamp);
        if (status == kOk) {
            ++m_blocksRead;
            // The next block spans 1.0 to 2.0 durations after this time stamp, so 1.2 falls inside
            // it even if rounding shifts the edge a little.
            m_readTime = timeStamp + kReadAheadBlocks * m_format.blockDuration();
        } else if (status == kEndOfStream) {
            // A stream shorter than the buffer length ends the load here: the play length shrinks
            // to what was read, which makes the test below true.
            m_frames = m_blocksRead * framesPerBlock;
        }
        m_loaded = m_blocksRead >= m_frames / framesPerBlock;
    }
    return kOk;
}
