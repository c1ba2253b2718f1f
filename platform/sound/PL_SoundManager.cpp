/*
 * Plays Sound Manager channels through the mixer, each as a queue of sample buffers and callback
 * commands. queue() copies samples and appends entries, mixInto() works through them as the mixer
 * renders, and execute() acts on the queue or the gains immediately. `m_current` divides finished
 * entries from pending ones, and like the queue it is touched only under the mixer's lock.
 * Channels open only while the manager is initialized.
 */
#include "platform/sound/PL_SoundManager.h"

#include "platform/PL_Failures.h"
#include "platform/sound/PL_SoundMemory.h"

#include <atomic>
#include <tuple>

namespace {

// A scene can start a sound again faster than it is played.
constexpr size_t kMaxQueuedEntries = 128;
constexpr size_t kMaxQueuedBytes = 2 * PL_SoundMemory::kMostForOneSound;

std::atomic<int> g_initializations;

float toGain(uint32_t bits)
{
    // Only the low 16 bits count: 128 gives 0.5, and values above 256 amplify.
    return static_cast<float>(bits & 0xFFFF) / PL_SMCommand::kFullGain;
}

} // namespace

PL_SMResult PL_initializeSoundManager()
{
    if (const uint32_t code = PL_takeFailure("SoundManager::Initialize"); code != 0)
        return static_cast<PL_SMResult>(code);
    ++g_initializations;
    return PL_SMResult::kOk;
}

void PL_terminateSoundManager()
{
    --g_initializations;
}

PL_SMResult PL_SMChannel::open(Callback callback, std::unique_ptr<PL_SMChannel>& channel)
{
    if (const uint32_t code = PL_takeFailure("SoundManager::NewChannel"); code != 0)
        return static_cast<PL_SMResult>(code);
    // Checked only here, so channels that are already open play on after termination.
    if (g_initializations <= 0)
        return PL_SMResult::kNotInitialized;
    PL_Mixer::DeviceHandle device = PL_Mixer::get().openDevice();
    if (!device)
        return PL_SMResult::kNoHardware;
    channel = std::make_unique<PL_SMChannel>(std::move(device), callback);
    return PL_SMResult::kOk;
}

PL_SMChannel::PL_SMChannel(PL_Mixer::DeviceHandle device, Callback callback)
    : m_device(std::move(device)), m_callback(callback)
{
    PL_Mixer::get().add(*this);
}

PL_SMChannel::~PL_SMChannel()
{
    PL_Mixer::get().remove(*this);
}

PL_SMResult PL_SMChannel::queue(const PL_SMCommand& command)
{
    if (command.kind == PL_SMCommand::Kind::kBuffer)
        return queueBuffer(*static_cast<const PL_SMHeader*>(command.data));
    // Refusing callback commands on a channel without a callback lets mixInto() call it unchecked.
    if (command.kind != PL_SMCommand::Kind::kCallback || !m_callback)
        return PL_SMResult::kBadParameter;
    const auto lock = PL_Mixer::get().lock();
    append({command, nullptr, {}});
    return PL_SMResult::kOk;
}

PL_SMResult PL_SMChannel::queueBuffer(const PL_SMHeader& header)
{
    // Copied before the lock is taken, so that a large buffer does not hold up the audio thread.
    std::vector samples(header.samples, header.samples + header.frames * header.format.frameBytes());

    const auto lock = PL_Mixer::get().lock();
    size_t queuedBytes = samples.size();
    // A partly played buffer still counts with its full size. Callbacks add no bytes but do count
    // as entries.
    for (size_t i = m_current; i < m_entries.size(); ++i)
        queuedBytes += m_entries[i].samples.size();
    if (m_entries.size() - m_current >= kMaxQueuedEntries || queuedBytes > kMaxQueuedBytes)
        return PL_SMResult::kQueueFull;

    // Queued entries share ownership of their voice, so replacing it here does not disturb buffers
    // of the earlier format.
    if (!m_lastVoice || m_lastVoice->getFormat() != header.format)
        m_lastVoice = PL_Voice::create(header.format);
    if (!m_lastVoice)
        return PL_SMResult::kBadFormat;
    append({{PL_SMCommand::Kind::kBuffer}, m_lastVoice, std::move(samples)});
    return PL_SMResult::kOk;
}

void PL_SMChannel::append(Entry entry)
{
    // Each removal shifts the queue by one, so `m_current` keeps naming the same entry as it falls
    // to 0.
    for (; m_current > 0; --m_current)
        m_entries.pop_front();
    m_entries.push_back(std::move(entry));
}

PL_SMResult PL_SMChannel::execute(const PL_SMCommand& command)
{
    const auto lock = PL_Mixer::get().lock();
    return executeLocked(command);
}

double PL_SMChannel::quietAndFlush()
{
    const auto lock = PL_Mixer::get().lock();
    // Measured first, since the next two commands discard what it counts.
    const double seconds = secondsQueuedLocked();
    // Flush has to come before quiet. Quiet first would move on to the next buffer, which flush
    // would then spare as the sound in progress.
    std::ignore = executeLocked({PL_SMCommand::Kind::kFlush});
    std::ignore = executeLocked({PL_SMCommand::Kind::kQuiet});
    return seconds;
}

/// Under the mixer's lock.
PL_SMResult PL_SMChannel::executeLocked(const PL_SMCommand& command)
{
    switch (command.kind) {
    case PL_SMCommand::Kind::kQuiet:
        // Only a buffer can be in progress; a callback at the front is left to run.
        if (m_current < m_entries.size() && m_entries[m_current].voice)
            ++m_current;
        return PL_SMResult::kOk;
    case PL_SMCommand::Kind::kFlush: {
        const bool playing = m_current < m_entries.size() && m_entries[m_current].voice;
        // With entry 2 of 5 playing, erasing starts at 3; if entry 2 is a callback, it goes too.
        m_entries.erase(m_entries.begin() + static_cast<ptrdiff_t>(m_current + (playing ? 1 : 0)),
                        m_entries.end());
        return PL_SMResult::kOk;
    }
    case PL_SMCommand::Kind::kVolume:
        // For 0x00800100 the left gain is 256 / 256 = 1 and the right one 128 / 256 = 0.5.
        m_gains = {toGain(command.gains), toGain(command.gains >> 16)};
        return PL_SMResult::kOk;
    default: return PL_SMResult::kBadParameter;
    }
}

double PL_SMChannel::secondsQueued() const
{
    const auto lock = PL_Mixer::get().lock();
    return secondsQueuedLocked();
}

double PL_SMChannel::secondsQueuedLocked() const
{
    double seconds = 0;
    for (size_t i = m_current; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        if (entry.voice) {
            const PL_SoundFormat& format = entry.voice->getFormat();
            // Counts only the unplayed part: 44100 bytes left in 2-byte frames at 22050 Hz are one
            // second.
            const size_t frames = (entry.samples.size() - entry.position) / format.frameBytes();
            seconds += static_cast<double>(frames) / format.rate;
        }
    }
    return seconds;
}

void PL_SMChannel::mixInto(std::span<float> sum)
{
    for (; m_current < m_entries.size(); ++m_current) {
        Entry& entry = m_entries[m_current];
        if (!entry.voice) {
            // Runs as soon as the queue reaches it, so a callback right behind a buffer comes in
            // the same call that uses up the buffer's last samples.
            m_callback(entry.command);
            continue;
        }
        std::span<const uint8_t> rest = std::span(entry.samples).subspan(entry.position);
        entry.voice->mix(rest, sum, m_gains);
        entry.position = entry.samples.size() - rest.size();
        // Samples left over mean that the output is full. Otherwise the next entry follows within
        // the same step, without a gap.
        if (!rest.empty())
            return;
    }
}
