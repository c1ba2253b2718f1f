/*
 * Plays DirectSound buffers through the process-wide mixer. A PL_DirectSound and its buffers share
 * one PL_DSOutput, whose handle keeps the device open until the last of them is destroyed. Callers
 * write into a buffer's lockable copy, unlock() carries the bytes to the ring, and the mixer pulls
 * from the ring through mixInto(), usually on the audio thread. The mixer's lock therefore guards
 * playing state, gains and ring. A primary buffer has no voice, is not registered with the mixer,
 * and only changes the shared master gains.
 */
#include "platform/sound/PL_DirectSound.h"

#include "platform/PL_Failures.h"

#include <algorithm>
#include <atomic>
#include <cmath>

struct PL_DSOutput {
    PL_Mixer::DeviceHandle device;
    PL_DirectSound::Level level = PL_DirectSound::Level::kNormal;
    PL_Gains master;
};

/// Answers with the failure that was injected for the operation, if there is one.
#define FAIL_IF_INJECTED(operation)                                                                          \
    if (const uint32_t code = PL_takeFailure(operation); code != 0)                                          \
    return static_cast<PL_DSResult>(code)

namespace {

// A count, not a flag: one increment makes every existing buffer lost, and each recovers by itself
// when restore() copies the new count.
std::atomic<uint32_t> g_losses;

// Takes hundredths of a decibel as a positive number, so 600 gives 10^(-0.3), about 0.5. Volume
// and pan together can exceed full attenuation, hence the cut to exactly 0.
float toGain(int32_t attenuation)
{
    return attenuation >= PL_DSBuffer::kFullAttenuation
               ? 0
               : std::pow(10.0f, static_cast<float>(-attenuation) / 2000);
}

} // namespace

void PL_loseSoundBuffers()
{
    ++g_losses;
}

PL_DSResult PL_DirectSound::create(std::unique_ptr<PL_DirectSound>& directSound)
{
    // The check returns from the enclosing function, so it stands before anything is changed.
    FAIL_IF_INJECTED("DirectSoundCreate");
    auto output = std::make_shared<PL_DSOutput>();
    output->device = PL_Mixer::get().openDevice();
    if (!output->device)
        return PL_DSResult::kNoDriver;
    directSound = std::make_unique<PL_DirectSound>();
    directSound->m_output = std::move(output);
    return PL_DSResult::kOk;
}

PL_DSResult PL_DirectSound::setCooperativeLevel(const void* window, Level level)
{
    FAIL_IF_INJECTED("DirectSound::SetCooperativeLevel");
    if (!window)
        return PL_DSResult::kInvalidParam;
    const auto lock = PL_Mixer::get().lock();
    m_output->level = level;
    return PL_DSResult::kOk;
}

PL_DSResult PL_DirectSound::createSoundBuffer(const PL_DSBufferDescription& description,
                                              std::unique_ptr<PL_DSBuffer>& buffer)
{
    FAIL_IF_INJECTED("DirectSound::CreateSoundBuffer");
    std::unique_ptr<PL_Voice> voice;
    if (!(description.flags & PL_DSBufferDescription::kPrimary)) {
        // The voice comes first because it vets the format, whose frame size is the divisor in the
        // size check below.
        voice = PL_Voice::create(description.format);
        if (!voice)
            return PL_DSResult::kBadFormat;
        if (description.bytes == 0 || description.bytes % description.format.frameBytes() != 0)
            return PL_DSResult::kInvalidParam;
    }
    std::unique_ptr<PL_SoundMemory> memory = PL_SoundMemory::reserve(description.bytes);
    if (!memory)
        return PL_DSResult::kOutOfMemory;
    buffer = std::make_unique<PL_DSBuffer>(m_output, description, std::move(voice), std::move(memory));
    return PL_DSResult::kOk;
}

PL_DSBuffer::PL_DSBuffer(std::shared_ptr<PL_DSOutput> output, const PL_DSBufferDescription& description,
                         std::unique_ptr<PL_Voice> voice, std::unique_ptr<PL_SoundMemory> memory)
    : m_output(std::move(output)),
      m_flags(description.flags),
      m_memory(std::move(memory)),
      m_voice(std::move(voice)),
      m_lockable(m_voice ? description.bytes : 0, description.format.silence()),
      m_format(description.format),
      m_ring(m_lockable),
      m_lossesSeen(g_losses)
{
    // Registered last, since the audio thread may call mixInto() at once and needs every member
    // built. The primary buffer stays out because mixInto() dereferences the voice.
    if (m_voice)
        PL_Mixer::get().add(*this);
}

PL_DSBuffer::~PL_DSBuffer()
{
    // Must precede the destruction of the members, which the mixer could otherwise still be
    // reading. The device handle goes only afterwards, when the mixer's lock is free again.
    PL_Mixer::get().remove(*this);
}

bool PL_DSBuffer::isLost() const
{
    return m_lossesSeen != g_losses;
}

PL_DSResult PL_DSBuffer::play(bool looping)
{
    FAIL_IF_INJECTED("SoundBuffer::Play");
    const auto lock = PL_Mixer::get().lock();
    if (isLost())
        return PL_DSResult::kBufferLost;
    // The position is left alone, so a stopped buffer resumes where it was, and a playing one only
    // changes its looping.
    m_playing = true;
    m_looping = looping;
    return PL_DSResult::kOk;
}

PL_DSResult PL_DSBuffer::stop()
{
    FAIL_IF_INJECTED("SoundBuffer::Stop");
    const auto lock = PL_Mixer::get().lock();
    m_playing = false;
    return PL_DSResult::kOk;
}

PL_DSResult PL_DSBuffer::getStatus(bool& playing) const
{
    FAIL_IF_INJECTED("SoundBuffer::GetStatus");
    const auto lock = PL_Mixer::get().lock();
    playing = m_playing;
    return PL_DSResult::kOk;
}

PL_DSResult PL_DSBuffer::getCurrentPosition(Cursors& cursors) const
{
    FAIL_IF_INJECTED("SoundBuffer::GetCurrentPosition");
    if (!m_voice)
        return PL_DSResult::kInvalidCall;
    const auto lock = PL_Mixer::get().lock();
    // The step is converted to the buffer's own rate: at 22050 Hz, 512 * 22050 / 44100 is 256
    // frames, or 1024 bytes with 4-byte frames. The modulo needs a ring that is not empty, which
    // the voice check above ensures.
    const size_t stepFrames = PL_Mixer::kStepFrames * static_cast<size_t>(m_format.rate) / PL_Mixer::kRate;
    cursors = {m_position, (m_position + stepFrames * m_format.frameBytes()) % m_ring.size()};
    return PL_DSResult::kOk;
}

PL_DSResult PL_DSBuffer::setCurrentPosition(size_t position)
{
    FAIL_IF_INJECTED("SoundBuffer::SetCurrentPosition");
    const auto lock = PL_Mixer::get().lock();
    // The primary buffer's ring is empty, so it refuses every position.
    if (position >= m_ring.size())
        return PL_DSResult::kInvalidParam;
    // Rounds down to a whole frame, so that 1003 becomes 1000 with 4-byte frames and the channels
    // stay in order.
    m_position = position - position % m_format.frameBytes();
    return PL_DSResult::kOk;
}

PL_DSResult PL_DSBuffer::getFormat(PL_SoundFormat& format) const
{
    FAIL_IF_INJECTED("SoundBuffer::GetFormat");
    const auto lock = PL_Mixer::get().lock();
    format = m_format;
    return PL_DSResult::kOk;
}

PL_DSResult PL_DSBuffer::setFormat(const PL_SoundFormat& format)
{
    FAIL_IF_INJECTED("SoundBuffer::SetFormat");
    // A secondary buffer's voice was made for its format, so that format never changes.
    if (m_voice)
        return PL_DSResult::kInvalidCall;
    const auto lock = PL_Mixer::get().lock();
    if (m_output->level != PL_DirectSound::Level::kPriority)
        return PL_DSResult::kPriorityLevelNeeded;
    m_format = format;
    return PL_DSResult::kOk;
}

PL_DSResult PL_DSBuffer::setVolume(int32_t volume)
{
    FAIL_IF_INJECTED("SoundBuffer::SetVolume");
    return setControl(PL_DSBufferDescription::kVolumeControl, m_volume, volume, 0);
}

PL_DSResult PL_DSBuffer::setPan(int32_t pan)
{
    FAIL_IF_INJECTED("SoundBuffer::SetPan");
    return setControl(PL_DSBufferDescription::kPanControl, m_pan, pan, kFullAttenuation);
}

PL_DSResult PL_DSBuffer::setControl(uint32_t control, int32_t& setting, int32_t value, int32_t highest)
{
    if (!(m_flags & control))
        return PL_DSResult::kControlUnavailable;
    if (value < -kFullAttenuation || value > highest)
        return PL_DSResult::kInvalidParam;
    const auto lock = PL_Mixer::get().lock();
    setting = value;
    PL_Gains& gains = m_voice ? m_gains : m_output->master;
    // Both gains are recomputed from both settings. With volume -600 and pan 1000, the left side
    // is attenuated by 1600 and the right by 600.
    gains = {toGain(std::max(m_pan, 0) - m_volume), toGain(std::max(-m_pan, 0) - m_volume)};
    return PL_DSResult::kOk;
}

PL_DSResult PL_DSBuffer::lock(size_t offset, size_t bytes, Regions& regions)
{
    // Cleared before any return, so that a failed lock leaves regions that unlock() refuses.
    regions = {};
    FAIL_IF_INJECTED("SoundBuffer::Lock");
    if (offset >= m_lockable.size() || bytes > m_lockable.size())
        return PL_DSResult::kInvalidParam;
    const auto lock = PL_Mixer::get().lock();
    if (isLost())
        return PL_DSResult::kBufferLost;
    const std::span all(m_lockable);
    // In a ring of 1000 bytes, 300 bytes at offset 900 become 100 at the end and 200 at the start.
    regions.first = all.subspan(offset, std::min(bytes, all.size() - offset));
    regions.second = all.first(bytes - regions.first.size());
    return PL_DSResult::kOk;
}

PL_DSResult PL_DSBuffer::unlock(const Regions& regions)
{
    FAIL_IF_INJECTED("SoundBuffer::Unlock");
    if (!regions.first.data())
        return PL_DSResult::kInvalidParam;
    const auto lock = PL_Mixer::get().lock();
    for (const std::span<uint8_t> region : {regions.first, regions.second}) {
        // The region's distance from the start of the lockable copy is its place in the ring, so
        // regions must point into that copy. An empty one may have no pointer to measure from.
        if (!region.empty())
            std::ranges::copy(region, m_ring.begin() + (region.data() - m_lockable.data()));
    }
    return PL_DSResult::kOk;
}

PL_DSResult PL_DSBuffer::restore()
{
    FAIL_IF_INJECTED("SoundBuffer::Restore");
    const auto lock = PL_Mixer::get().lock();
    // A buffer that is not lost keeps its samples. Position and playing state survive in either
    // case.
    if (isLost()) {
        std::ranges::fill(m_lockable, m_format.silence());
        std::ranges::fill(m_ring, m_format.silence());
        m_lossesSeen = g_losses;
    }
    return PL_DSResult::kOk;
}

void PL_DSBuffer::mixInto(std::span<float> sum)
{
    const PL_Gains& master = m_output->master;
    // A lost buffer is still mixed, at zero gain, so that its position moves on and it ends on
    // time.
    const PL_Gains gains =
        isLost() ? PL_Gains{0, 0} : PL_Gains{m_gains.left * master.left, m_gains.right * master.right};
    while (m_playing) {
        std::span<const uint8_t> rest = std::span(m_ring).subspan(m_position);
        m_voice->mix(rest, sum, gains);
        if (!rest.empty()) {
            // mix() takes what it used off the front of `rest`. Samples left over mean that the
            // output is full: 300 left of 1000 puts the position at 700.
            m_position = m_ring.size() - rest.size();
            return;
        }
        // At the end the buffer rewinds, and only a looping one goes round again. A ring shorter
        // than the output is repeated within one call.
        m_position = 0;
        m_playing = m_looping;
    }
}
