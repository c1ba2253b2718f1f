#include "player/renderer/RE_SoundStretcher.h"

#include "general/os/OS_Compiler.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <tuple>
#include <utility>

namespace {

/// In samples; a smaller change is not worth a splice.
constexpr int64_t kSmallestChange = 100;
/// A block below this mean amplitude can be cut anywhere.
constexpr int64_t kQuietAmplitude = 100;

constexpr size_t kShortestLag = 20;
constexpr size_t kLongestLag = 299;
constexpr int64_t kHopelessDifference = int64_t{1} << 30;

/// The sum of the differences, or once it has passed `bound`, some sum beyond that.
OS_TARGET_CLONES int64_t sumOfDifferences(std::span<const int16_t> a, const int16_t* b,
                                          int64_t bound = std::numeric_limits<int64_t>::max())
{
    // A difference is below 2^16, so a run of them adds up in 32 bits, which vectorise twice as wide. The
    // runs are short enough that a sum that cannot win is given up early.
    constexpr size_t kRun = 256;
    int64_t sum = 0;
    for (size_t start = 0; start < a.size() && sum <= bound; start += kRun) {
        const size_t end = std::min(a.size(), start + kRun);
        uint32_t run = 0;
        for (size_t i = start; i < end; ++i)
            run += static_cast<uint32_t>(std::abs(a[i] - b[i]));
        sum += run;
    }
    return sum;
}

int64_t sumOfAmplitudes(std::span<const int16_t> samples)
{
    int64_t sum = 0;
    for (const int16_t sample : samples)
        sum += std::abs(sample);
    return sum;
}

/// Where the run of `length` samples begins whose sum of amplitudes is the smallest, the first of equals.
size_t quietestFrames(std::span<const int16_t> samples, size_t length)
{
    if (length >= samples.size())
        return 0;
    int64_t sum = sumOfAmplitudes(samples.first(length));
    int64_t smallest = sum;
    size_t begin = 0;
    for (size_t end = length; end < samples.size(); ++end) {
        sum += std::abs(samples[end]) - std::abs(samples[end - length]);
        if (sum < smallest)
            std::tie(smallest, begin) = std::pair(sum, end + 1 - length);
    }
    return begin;
}

int64_t averageAmplitude(std::span<const int16_t> samples)
{
    return samples.empty() ? 0 : sumOfAmplitudes(samples) / std::ssize(samples);
}

/// The lag at which the signal differs least from itself, the longest of equals; 0 when all are hopeless.
size_t bestLag(std::span<const int16_t> samples)
{
    if (samples.size() <= kLongestLag + 1)
        return kLongestLag;
    const std::span<const int16_t> compared = samples.subspan(kLongestLag + 1);
    size_t best = 0;
    int64_t smallest = kHopelessDifference;
    for (size_t lag = kShortestLag; lag <= kLongestLag; ++lag) {
        if (const int64_t difference = sumOfDifferences(compared, compared.data() - lag, smallest);
            difference <= smallest) {
            smallest = difference;
            best = lag;
        }
    }
    return best;
}

int16_t load16(const uint8_t* bytes)
{
    return static_cast<int16_t>(bytes[0] | bytes[1] << 8);
}

} // namespace

int RE_SoundStretcher::init(int channels, int bytesPerSample, int rate)
{
    m_channels = channels;
    m_bytesPerSample = bytesPerSample;
    m_rate = rate;
    m_usable = false;
    if (channels != 1 && channels != 2)
        return -1;
    if (bytesPerSample != 1 && bytesPerSample != 2)
        return -2;
    m_usable = rate > 0;
    return 0;
}

float RE_SoundStretcher::seconds(int64_t bytes) const
{
    return static_cast<float>(std::abs(bytes)) / static_cast<float>(m_channels * m_bytesPerSample)
           / static_cast<float>(m_rate);
}

size_t RE_SoundStretcher::stretch(std::span<const uint8_t> input, std::span<uint8_t> output,
                                  int64_t targetBytes)
{
    std::ranges::copy(input, output.begin());
    if (!m_usable)
        return input.size();
    const float drift = seconds(targetBytes - std::ssize(input));
    if (drift > m_switchOn)
        m_active = true;
    if (!m_active)
        return input.size();

    const auto frameBytes = static_cast<size_t>(m_channels) * static_cast<size_t>(m_bytesPerSample);
    mixDown(input);
    // The periods are found in the mix, and cut or repeated in every channel alike.
    size_t written = 0;
    for (const FrameRange& range : planEdit(targetBytes / static_cast<int64_t>(frameBytes))) {
        const std::span<const uint8_t> frames =
            input.subspan(range.first * frameBytes, range.count * frameBytes);
        std::ranges::copy(frames, output.begin() + static_cast<ptrdiff_t>(written));
        written += frames.size();
    }

    if (drift - seconds(std::ssize(input) - static_cast<int64_t>(written)) < m_switchOff)
        m_active = false;
    return written;
}

void RE_SoundStretcher::mixDown(std::span<const uint8_t> input)
{
    const auto frameBytes = static_cast<size_t>(m_channels) * static_cast<size_t>(m_bytesPerSample);
    m_signal.resize(input.size() / frameBytes);
    const uint8_t* frame = input.data();
    for (int16_t& sample : m_signal) {
        if (m_bytesPerSample == 1)
            sample = static_cast<int16_t>(frame[0] << 8);
        else if (m_channels == 1)
            sample = load16(frame);
        else
            sample = static_cast<int16_t>((load16(frame) >> 1) + (load16(frame + 2) >> 1));
        frame += frameBytes;
    }
}

RE_SoundStretcher::Edit RE_SoundStretcher::planEdit(int64_t targetFrames)
{
    const size_t count = m_signal.size();
    const Edit unchanged{FrameRange{0, count}, FrameRange{}};
    if (std::abs(targetFrames - std::ssize(m_signal)) < kSmallestChange)
        return unchanged;

    if (averageAmplitude(m_signal) < kQuietAmplitude) {
        // A quiet block may still hold the edge of a sound, which is not to be cut off nor heard twice: the
        // frames dropped or repeated are its quietest.
        const auto length =
            static_cast<size_t>(std::clamp<int64_t>(targetFrames, 0, 2 * std::ssize(m_signal)));
        const size_t edited = length <= count ? count - length : length - count;
        const size_t begin = quietestFrames(m_signal, edited);
        if (length <= count)
            return {FrameRange{0, begin}, FrameRange{begin + edited, count - begin - edited}};
        return {FrameRange{0, begin + edited}, FrameRange{begin, count - begin}};
    }

    const int found = findPeriod(m_signal);
    if (found <= 0)
        return unchanged;
    // The periods from the one that ends at the splice on are left out, or played twice.
    const auto period = static_cast<size_t>(found);
    const size_t begin = m_splicePosition - period;
    const size_t edited =
        period * periodsToEdit(static_cast<size_t>(std::abs(targetFrames - std::ssize(m_signal))), period);
    if (targetFrames < std::ssize(m_signal))
        return {FrameRange{0, begin}, FrameRange{begin + edited, count - begin - edited}};
    return {FrameRange{0, begin + edited}, FrameRange{begin, count - begin}};
}

/// How many periods in a row, from the one that ends at the splice position on, to drop or repeat for a
/// change of `change` frames: as many as come nearest to it within the channel's bound, and as long as the
/// signal still repeats itself that many periods on, so that the seam stays as smooth as over one.
size_t RE_SoundStretcher::periodsToEdit(size_t change, size_t period) const
{
    const size_t begin = m_splicePosition - period;
    const size_t count = m_signal.size();
    const size_t most = static_cast<size_t>(m_mostChange * static_cast<float>(count)) / period;
    size_t periods = std::min({(change + period / 2) / period, most, (count - begin) / period - 1});
    const std::span<const int16_t> first = std::span(m_signal).subspan(begin, period);
    const int64_t alike = sumOfAmplitudes(first) / 2;
    while (periods > 1 && sumOfDifferences(first, &m_signal[begin + periods * period], alike) > alike)
        --periods;
    return std::max<size_t>(periods, 1);
}

int RE_SoundStretcher::findPeriod(std::span<const int16_t> samples)
{
    m_splicePosition = 0;
    const size_t lag = bestLag(samples);
    if (lag == 0)
        return 0;
    // A minimum at the edge of the range may be only the slope towards one beyond it.
    if (lag == kShortestLag || lag == kLongestLag || 2 * lag >= samples.size())
        return kNoPeriod;

    // The difference of the lag samples from each position on with the lag before them, slid along: one
    // sample leaves the window and one enters it at each step.
    const auto step = [&](size_t index) { return std::abs(samples[index] - samples[index - lag]); };
    const size_t end = samples.size() - lag;
    int64_t smallest = kHopelessDifference;
    int64_t difference = sumOfDifferences(samples.subspan(lag, lag), samples.data());
    for (size_t position = lag; position < end; ++position) {
        if (difference < smallest) {
            smallest = difference;
            m_splicePosition = position;
        }
        difference += step(position + lag) - step(position);
    }
    const bool alike = smallest <= sumOfAmplitudes(samples.subspan(m_splicePosition, lag)) / 2;
    return alike ? static_cast<int>(lag) : kNoPeriod;
}
