#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

/// Makes a block of sound shorter or longer without changing its pitch, by dropping or repeating one period,
/// or as many periods in a row as a channel allows it. A block without a period, such as noise or a chord,
/// drops or repeats a piece of itself where it is most alike the piece it is joined to, cross-faded over a
/// few milliseconds: noise faded into noise is not heard, where a hole of silence would be.
///
/// It stays out of the way until it is asked for a change of more than 0.1 s, and then works on every block
/// until less than 0.005 s is left to correct; a channel that keeps closer time may set its own bounds.
/// Owned by a streaming channel; host thread only.
class RE_SoundStretcher {
public:
    static constexpr int kNoPeriod = -1;

    /// 0, or -1 unless there are 1 or 2 channels, or -2 unless a sample has 1 or 2 bytes. With such a format,
    /// or a rate below 1, stretch() only copies.
    int init(int channels, int bytesPerSample, int rate);
    /// The change in seconds above which it starts to work, and what it may leave undone when it stops.
    void setBounds(float switchOn, float switchOff)
    {
        m_switchOn = switchOn;
        m_switchOff = switchOff;
    }

    /// The share of a block by which one call may lengthen or shorten it, in whole periods; below the length
    /// of one period, and at 0, where it starts, a call drops or repeats one.
    void setMostChange(float share) { m_mostChange = share; }

    /// Moves the block's length towards `targetBytes`, which may be negative, and returns the bytes written.
    /// `output` must be twice as long as `input`. Both channels of a stereo block keep their own sound.
    [[nodiscard]] size_t stretch(std::span<const uint8_t> input, std::span<uint8_t> output,
                                 int64_t targetBytes);

    /// The lag in samples at which the signal repeats, or kNoPeriod, or 0 when every lag differs too much to
    /// be compared. Also finds the splice position, where the periods before and after are most alike.
    [[nodiscard]] int findPeriod(std::span<const int16_t> samples);

    [[nodiscard]] bool isActive() const { return m_active; }

private:
    /// So many frames of the input from the first on.
    struct FrameRange {
        size_t first = 0;
        size_t count = 0;
    };
    /// The output as pieces of the input: the first, then the second, whose first `fade` frames are faded in
    /// over as many that follow the first in the input, faded out. The second may be empty.
    struct Edit {
        FrameRange first;
        FrameRange second;
        size_t fade = 0;
    };

    [[nodiscard]] float seconds(int64_t bytes) const;
    void mixDown(std::span<const uint8_t> input);
    [[nodiscard]] Edit planEdit(int64_t targetFrames);
    [[nodiscard]] size_t periodsToEdit(size_t change, size_t period) const;
    [[nodiscard]] Edit planSplice(int64_t targetFrames);
    void crossFade(std::span<const uint8_t> input, const Edit& edit, std::span<uint8_t> output) const;

    int m_channels = 0;
    int m_bytesPerSample = 0;
    int m_rate = 0;
    bool m_usable = false;
    bool m_active = false;
    float m_switchOn = 0.1f;
    float m_switchOff = 0.005f;
    float m_mostChange = 0;
    size_t m_splicePosition = 0;
    /// How alike the two pieces of a splice are, from 0 to 1, which shapes its cross-fade.
    float m_alike = 0;
    std::vector<int16_t> m_signal;
};
