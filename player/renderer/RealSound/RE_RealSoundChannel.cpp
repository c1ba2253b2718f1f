/*
 * Feeds a stream's sound to the host's player in blocks that the host pulls. open() connects to
 * the host's objects and registers the channel; each onDataNeeded() then reads blocks, spreads
 * mono over two channels, applies the volume and writes what the host has not passed yet.
 * Starting, stopping and updating only set flags that the callback looks at. detach() undoes the
 * connection, and the destructor calls it too.
 */
#include "player/renderer/RealSound/RE_RealSoundChannel.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Status.h"
#include "general/util/UT_Numbers.h"
#include "player/renderer/RealSound/RE_RealClock.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace {

constexpr int kUnityGain8 = 256;
constexpr int kUnityGain16 = 4096;

int32_t toMilliseconds(double seconds)
{
    return UT_saturate<int32_t>(seconds * 1000 + 0.5);
}

/// Spreads the mono samples in the first half of the block over both channels.
void expandMono(std::span<uint8_t> block, size_t sampleBytes)
{
    // Runs from the back, so that no sample is overwritten before it is read: with 2-byte samples
    // in an 8-byte block, the one at 2 goes to 6 and 4, then the one at 0 to 2 and 0. That last
    // copy is onto itself, hence memmove.
    for (size_t end = block.size() / 2; end > 0; end -= sampleBytes) {
        const size_t from = end - sampleBytes;
        std::memcpy(&block[2 * from + sampleBytes], &block[from], sampleBytes);
        std::memmove(&block[2 * from], &block[from], sampleBytes);
    }
}

/// Only ever attenuates, so no sample can overflow.
void applyGain(std::span<uint8_t> block, int bytesPerSample, float volume)
{
    const int unity = bytesPerSample == 1 ? kUnityGain8 : kUnityGain16;
    const int gain = std::max(UT_saturate<int>(static_cast<double>(volume) * unity + 0.5), 0);
    if (gain >= unity - 1)
        return;
    if (bytesPerSample == 1) {
        // 8-bit samples are unsigned around 128, so the gain scales the distance from there: at a
        // gain of 128, 228 becomes 100 * 128 / 256 + 128 = 178.
        for (uint8_t& sample : block)
            sample = static_cast<uint8_t>((sample - 128) * gain / kUnityGain8 + 128);
        return;
    }
    for (size_t i = 0; i < block.size(); i += 2) {
        const int sample = static_cast<int16_t>(block[i] | block[i + 1] << 8) * gain / kUnityGain16;
        block[i] = static_cast<uint8_t>(sample);
        block[i + 1] = static_cast<uint8_t>(sample >> 8);
    }
}

} // namespace

PL_RealRef<RE_RealSoundChannel> RE_RealSoundChannel::create(RE_SoundRenderer& owner,
                                                            PL_RealStream* hostStream)
{
    return PL_RealRef(new RE_RealSoundChannel(owner, hostStream));
}

RE_RealSoundChannel::RE_RealSoundChannel(RE_SoundRenderer& owner, PL_RealStream* hostStream)
    : RE_SoundChannel(owner)
{
    m_host.stream = PL_RealRef(hostStream);
}

PL_RealResult RE_RealSoundChannel::queryInterface(const PL_InterfaceId& id, PL_RealUnknown*& object)
{
    object = nullptr;
    if (id != PL_RealUnknown::kId && id != PL_RealDataCallback::kId)
        return kRealNoInterface;
    addRef();
    object = this;
    return kRealOk;
}

uint32_t RE_RealSoundChannel::addRef()
{
    return static_cast<uint32_t>(++m_references);
}

uint32_t RE_RealSoundChannel::release()
{
    if (const int32_t count = --m_references; count > 0)
        return static_cast<uint32_t>(count);
    delete this;
    return 0;
}

OS_Status RE_RealSoundChannel::open(RE_AudioStream& stream)
{
    RE_AudioFormat format;
    std::ignore = stream.getFormat(format);
    const bool mono = format.channels == 1;
    // From here on the format describes what is written, so the block is sized for stereo though
    // the stream fills only half of it.
    if (mono)
        format.channels = 2;
    if (!format.isPlayable() || !m_host.stream)
        return kInternalError;

    return OS_guarded([&] {
        m_block.resize(format.blockBytes());
        // connect() reads the stream, the format and the block's size, so they are set before it
        // runs.
        m_stream = &stream;
        m_format = format;
        m_expandMono = mono;
        // Rounded down: 2048 frames at 44100 Hz count as 46 ms.
        m_blockDuration = int64_t{format.framesPerBlock} * 1000 / format.rate;

        m_host.values.receive() = m_host.stream->getValues();
        if (!m_host.values || RE_logRealFailure(connect()) != kRealOk)
            return kInternalError;
        // Set only once connect() has added the callback, as detach() goes by it.
        m_registered = true;
        if (!stream.getClock())
            stream.setClock(RE_RealClock::create(m_host.playerInUse));
        return kOk;
    });
}

/// Finds the way from the host's stream to its audio services, and opens an audio stream there.
PL_RealResult RE_RealSoundChannel::connect()
{
    OS_TRY(m_host.stream->getSource(m_host.source.receive()));
    OS_TRY(m_host.source->getPlayer(m_host.player.receive()));
    OS_TRY(m_host.player->getContext(m_host.context.receive()));
    OS_TRY(m_host.player->getEngine(m_host.engine.receive()));

    const RE_RealClock* clock = RE_RealClock::from(m_stream->getClock());
    // If the session's clock is one of ours, its player is used, so that the channels share one
    // timeline; otherwise the channel's own player serves.
    m_host.playerInUse = clock ? clock->getPlayer() : m_host.player;

    OS_TRY(m_host.factory.query(*m_host.context));
    OS_TRY(m_host.audioPlayer.query(*m_host.playerInUse));
    OS_TRY(m_host.audioPlayer->createAudioStream(m_host.audioStream.receive()));
    if (const PL_RealResult result = m_host.audioStream2.query(*m_host.audioStream); result != kRealOk)
        OS_LOG_WARNING(nullptr, "Failed to get IRMAAudioStream2: %08x", result);

    const PL_RealAudioFormat format{.channels = static_cast<uint16_t>(m_format.channels),
                                    .bitsPerSample = static_cast<uint16_t>(8 * m_format.bytesPerSample),
                                    .samplesPerSecond = static_cast<uint32_t>(m_format.rate),
                                    .maxBlockSize = static_cast<uint16_t>(m_block.size())};
    OS_TRY(m_host.audioStream->init(format, *m_host.values));
    return m_host.audioStream->addDataCallback(*this);
}

void RE_RealSoundChannel::detach()
{
    // The flag is cleared as it is tested, so a second call does not remove the callback twice.
    // This comes before m_host is reset, which drops the interface used here.
    if (std::exchange(m_registered, false) && m_host.audioStream2)
        m_host.audioStream2->removeDataCallback(*this);
    m_stream = nullptr;
    m_block = std::vector<uint8_t>();
    m_host = {};
}

OS_Status RE_RealSoundChannel::setVolume(float volume)
{
    m_volume = volume;
    return kOk;
}

OS_Status RE_RealSoundChannel::setPlaying(bool wanted)
{
    const bool wasPlaying = m_active && m_wanted;
    m_active = m_stream && m_stream->isPlaying();
    m_wanted = wanted;
    // A switch between playing and silence breaks the sequence, so the next block written has to
    // carry its own time. The flag stays set until writeBlock() takes it.
    if (wasPlaying != (m_active && m_wanted))
        m_changed = true;
    return kOk;
}

PL_RealResult RE_RealSoundChannel::onDataNeeded(uint32_t /*streamTime*/, uint32_t minimumDuration)
{
    if (!m_host.audioStream)
        return kRealUnexpected;
    std::ignore = setPlaying(m_wanted);
    if (!m_wanted || !m_active)
        return kRealOk;

    const RE_RealClock* clock = RE_RealClock::from(m_stream->getClock());
    // On a player other than its own, the channel converts media time to play time by the clock's
    // offset: with 11.75 s, a block stamped 12 s belongs at 250 ms.
    const double offset = clock && m_host.playerInUse.get() != m_host.player.get() ? clock->getOffset() : 0;
    const int32_t playTime = std::max(toMilliseconds(m_stream->getTime()), 0);

    double timeStamp = 0;
    // Only a block written lowers `remaining`; one that is dropped does not, so reading goes on
    // until the request is met or a read fails.
    for (int64_t remaining = minimumDuration; remaining > 0 && readBlock(offset, timeStamp);) {
        const int64_t expected = getExpectedTime();
        if (expected < playTime)
            OS_LOG_WARNING(nullptr, "%s minTime < playTime: %d < %d", m_stream->getName().c_str(),
                           static_cast<int>(expected), playTime);

        // What the host has passed already is left out.
        const int64_t time = toMilliseconds(timeStamp - offset);
        // With blocks of 46 ms and 120 ms expected, a block at 100 loses its first 20 ms and is
        // written at 120; one at 70 would end at 116 and is dropped whole.
        if (time + m_blockDuration > expected) {
            const int64_t overlap = std::max<int64_t>(expected - time, 0);
            OS_TRY(RE_logRealFailure(writeBlock(time + overlap, overlap, remaining)));
        }
    }
    return kRealOk;
}

bool RE_RealSoundChannel::readBlock(double offset, double& timeStamp)
{
    const std::span block(m_block);
    // Mono is read into the first half, from where expandMono() spreads it over the whole block.
    const std::span source = block.first(block.size() / (m_expandMono ? 2 : 1));
    // The host calls here directly, past the client's entry points.
    const OS_Status status = OS_guarded([&] { return m_stream->read(source, offset, timeStamp); });
    if (status != kOk) {
        if (status != kEndOfStream && status != kNoData)
            OS_LOG_WARNING(nullptr, "Sound read error: %d (%s)", static_cast<int>(status),
                           OS_getErrorString(status));
        return false;
    }
    if (m_expandMono)
        expandMono(block, static_cast<size_t>(m_format.bytesPerSample));
    applyGain(block, m_format.bytesPerSample, m_volume);
    return true;
}

int64_t RE_RealSoundChannel::getExpectedTime()
{
    PL_RealAudioData question{.type = PL_RealAudioData::Type::kInstantaneous};
    // The question is a write without a buffer, answered in its `time`. A failure counts as 0, so
    // a block with a time of 0 or later is then written uncut.
    return m_host.audioStream->write(question) == kRealOk ? static_cast<int32_t>(question.time) : 0;
}

/// Writes m_block without its first `cutDuration` milliseconds and takes the rest off `remaining`. Fails
/// only when the host gives no buffer.
PL_RealResult RE_RealSoundChannel::writeBlock(int64_t time, int64_t cutDuration, int64_t& remaining)
{
    // A cut above 0 is shorter than the block, as the caller drops blocks that end by the expected
    // time; so the divisor is not 0 and something is left to write.
    size_t cut =
        cutDuration > 0 ? static_cast<size_t>(cutDuration * std::ssize(m_block) / m_blockDuration) : 0;
    // Kept to whole frames, or the channels would swap or samples be split: 20 of 46 ms in 8192
    // bytes gives 3561, cut to 3560 with 4-byte frames.
    cut -= cut % m_format.frameBytes();

    PL_RealUnknown* object = nullptr;
    OS_TRY(m_host.factory->createInstance(PL_RealBuffer::kId, object));
    PL_RealRef<PL_RealBuffer> buffer;
    buffer.receive() = static_cast<PL_RealBuffer*>(object);
    OS_TRY(buffer->set(std::span(m_block).subspan(cut)));

    using Type = PL_RealAudioData::Type;
    PL_RealAudioData data{buffer.get(), static_cast<uint32_t>(time),
                          std::exchange(m_changed, false) ? Type::kTimed : Type::kStreaming};
    // A failed write is logged but not returned: `remaining` stays as it was, and the caller goes
    // on with the next block.
    if (RE_logRealFailure(m_host.audioStream->write(data)) == kRealOk)
        remaining -= m_blockDuration - cutDuration;
    return kRealOk;
}
