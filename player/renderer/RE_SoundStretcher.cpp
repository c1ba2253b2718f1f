#include "player/renderer/RE_SoundStretcher.h"

#include "general/os/OS_Compiler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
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

/// A splice of a block without a period is cross-faded over this long: short enough to keep a sound's
/// onsets, long enough that noise faded into noise is not heard.
constexpr float kFadeSeconds = 0.005f;
/// Below this many frames a fade would be heard as a click, and the block is left as it is.
constexpr size_t kShortestFade = 16;
/// The splice of such a block is looked for at every so many frames.
constexpr size_t kSpliceStep = 4;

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
    const Edit edit = planEdit(targetBytes / static_cast<int64_t>(frameBytes));
    const auto copy = [&](size_t first, size_t count, size_t at) {
        std::ranges::copy(input.subspan(first * frameBytes, count * frameBytes),
                          output.begin() + static_cast<ptrdiff_t>(at * frameBytes));
    };
    copy(edit.first.first, edit.first.count, 0);
    crossFade(input, edit, output.subspan(edit.first.count * frameBytes));
    copy(edit.second.first + edit.fade, edit.second.count - edit.fade, edit.first.count + edit.fade);
    const size_t written = (edit.first.count + edit.second.count) * frameBytes;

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
    const Edit unchanged{.first = FrameRange{0, count}};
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
        return planSplice(targetFrames);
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

/// The edit of a block that has no period: `edited` frames from the splice on are left out, or played
/// twice, and the seam is cross-faded where the pieces on either side of it are most alike. Noise is alike
/// nowhere and is joined anywhere; the fade hides the seam.
RE_SoundStretcher::Edit RE_SoundStretcher::planSplice(int64_t targetFrames)
{
    const size_t count = m_signal.size();
    const auto fadeFrames = static_cast<size_t>(kFadeSeconds * static_cast<float>(m_rate));
    const size_t fade = std::min(std::max<size_t>(fadeFrames, 1), count / 4);
    const size_t most =
        m_mostChange > 0 ? static_cast<size_t>(m_mostChange * static_cast<float>(count)) : kLongestLag;
    const size_t edited =
        std::min({static_cast<size_t>(std::abs(targetFrames - std::ssize(m_signal))), most, count - fade});
    if (fade < kShortestFade || edited == 0)
        return {.first = FrameRange{0, count}};

    // The piece faded out follows the splice, and the one faded in lies `edited` frames from it.
    const std::span<const int16_t> signal = m_signal;
    size_t begin = 0;
    int64_t smallest = std::numeric_limits<int64_t>::max();
    for (size_t at = 0; at + edited + fade <= count; at += kSpliceStep) {
        if (const int64_t difference =
                sumOfDifferences(signal.subspan(at, fade), &signal[at + edited], smallest);
            difference < smallest)
            std::tie(smallest, begin) = std::pair(difference, at);
    }
    double product = 0, outgoing = 0, incoming = 0;
    for (size_t i = 0; i < fade; ++i) {
        const double a = signal[begin + i], b = signal[begin + edited + i];
        product += a * b;
        outgoing += a * a;
        incoming += b * b;
    }
    const double power = std::sqrt(outgoing * incoming);
    m_alike = power > 0 ? static_cast<float>(std::clamp(product / power, 0.0, 1.0)) : 0;

    if (targetFrames < std::ssize(m_signal))
        return {FrameRange{0, begin}, FrameRange{begin + edited, count - begin - edited}, fade};
    // Played twice: on from the splice past the repeated frames, faded out while they begin again.
    return {FrameRange{0, begin + edited}, FrameRange{begin, count - begin}, fade};
}

/// Writes the `edit.fade` frames of a splice: those after the first piece of the input faded out, the
/// second piece's first frames faded in, in every channel alike. The gains keep the power of the sound
/// through the fade whether the two are alike or not, as far as m_alike tells.
void RE_SoundStretcher::crossFade(std::span<const uint8_t> input, const Edit& edit,
                                  std::span<uint8_t> output) const
{
    const auto frameBytes = static_cast<size_t>(m_channels) * static_cast<size_t>(m_bytesPerSample);
    const uint8_t* outgoing = input.data() + (edit.first.first + edit.first.count) * frameBytes;
    const uint8_t* incoming = input.data() + edit.second.first * frameBytes;
    const auto sample = [&](const uint8_t* bytes) {
        return m_bytesPerSample == 1 ? static_cast<float>((bytes[0] - 0x80) << 8)
                                     : static_cast<float>(load16(bytes));
    };
    uint8_t* out = output.data();
    for (size_t frame = 0; frame < edit.fade; ++frame) {
        const float angle = std::numbers::pi_v<float> / 2 * (static_cast<float>(frame) + 0.5f)
                            / static_cast<float>(edit.fade);
        const float fadeOut = std::cos(angle), fadeIn = std::sin(angle);
        const float gain = 1 / std::sqrt(1 + m_alike * 2 * fadeOut * fadeIn);
        for (int channel = 0; channel < m_channels; ++channel) {
            const float mixed = gain * (fadeOut * sample(outgoing) + fadeIn * sample(incoming));
            const auto value = static_cast<int16_t>(std::clamp(std::lround(mixed), -32768L, 32767L));
            if (m_bytesPerSample == 1) {
                out[0] = static_cast<uint8_t>((value >> 8) + 0x80);
            } else {
                out[0] = static_cast<uint8_t>(value & 0xFF);
                out[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
            }
            outgoing += m_bytesPerSample;
            incoming += m_bytesPerSample;
            out += m_bytesPerSample;
        }
    }
}
