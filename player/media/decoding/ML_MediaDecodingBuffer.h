#pragma once

#include "player/media/decoding/ML_AccessUnitSource.h"

#include <optional>
#include <vector>

class DL_Channel;
class ML_Clock;
struct OD_ESDescriptor;

/// Stands between a stream's channel and its decoder: holds back the unit that is not yet due, drops
/// those that are late or cannot be decoded, and joins fragments.
///
/// Owned by its stream and used on the host thread; only releaseAccessUnit may come from another.
class ML_MediaDecodingBuffer final : public ML_AccessUnitSource {
public:
    /// The frame duration of a stream that has not shown a shorter one.
    static constexpr double kLongestFrameDuration = 0.05;

    /// After this many units for one time, a fetch gives kNoData once, and the rest wait for the next step.
    /// The tables of a small file can make billions fall due together.
    static constexpr uint32_t kLongestBurst = 1 << 14;

    /// The channel and the clock are borrowed.
    ML_MediaDecodingBuffer(const OD_ESDescriptor& esd, DL_Channel& channel, const ML_Clock& clock);
    ML_MediaDecodingBuffer(const ML_MediaDecodingBuffer&) = delete;
    ML_MediaDecodingBuffer& operator=(const ML_MediaDecodingBuffer&) = delete;
    ~ML_MediaDecodingBuffer() { dropHeldUnit(); }

    /// The first unit beyond the end time, unless that is negative, gives kEndOfStream and ends the run.
    /// A run that `resumes` the last one goes on after the units that it handed out: a channel that plays
    /// again from where it stopped delivers from the random access point before, and a decoder that kept
    /// its state has had those units already.
    void start(double endTime, bool resumes = false);
    /// The next run begins at a random access point.
    void stop();

    OS_Status fetchAccessUnit(double time, uint32_t flag, ML_AccessUnit& unit) override;
    void releaseAccessUnit(DL_Packet* handle) override;
    [[nodiscard]] uint32_t getTimeScale() const override;
    [[nodiscard]] uint32_t getDeliveredCount() const override { return m_deliveredCount; }
    [[nodiscard]] int64_t getCurrentCTS() const override;
    [[nodiscard]] uint32_t getVersionId() const override;
    [[nodiscard]] double getFrameDuration() const override { return m_frameDuration; }
    /// Units passed over as late since the last start. They are counted by the step between the units that
    /// come one after another, so a skip before that step is known is counted once it is, a unit later.
    [[nodiscard]] uint32_t getPassedOverCount() const { return m_passedOverCount; }

private:
    OS_Status holdDueUnit(double time);
    [[nodiscard]] bool mayTakeAnotherUnit(double time);
    OS_Status skipIfLate(double time, double now, bool& skipped);
    [[nodiscard]] bool admit(const DL_Packet& unit);
    [[nodiscard]] bool wasHandedOut(const DL_Packet& unit);
    void learnStep(const DL_Packet& unit);
    void passOver(const DL_Packet& late, int64_t reached);
    void countPassedOver();
    ML_AccessUnit handOut();
    std::span<const uint8_t> join(const DL_Packet& chain);
    void dropHeldUnit();

    uint32_t m_esId;
    DL_Channel& m_channel;
    const ML_Clock& m_clock;
    bool m_autoSkip;
    bool m_alwaysSkipToRAP;
    bool m_passesDamage; ///< A damaged unit goes to the decoder with what arrived of it.

    DL_Packet* m_au = nullptr; ///< Taken from the channel and not yet handed out.
    std::vector<uint8_t> m_assembly;
    uint32_t m_assemblySize; ///< The largest unit announced or seen.

    bool m_started = false;
    bool m_waitRAP = true; ///< Only a random access point may come next.
    double m_endTime = -1.0;
    double m_lastClockTime = 0.0;
    uint32_t m_deliveredCount = 0;
    double m_burstTime = 0.0;
    uint32_t m_burstLength = 0;
    int64_t m_lastCTS = 0;

    /// The last unit handed out since the last run that did not resume, by its DTS, with the number of units
    /// of that DTS handed out before it and with it.
    struct Place {
        int64_t dts = 0;
        uint32_t count = 0;
    };
    std::optional<Place> m_handedOut;
    std::optional<Place> m_passingOver; ///< What a resumed run has yet to pass over.
    double m_frameDuration = kLongestFrameDuration;

    std::optional<int64_t> m_lastTakenCTS; ///< Of the unit taken before this one, unless a skip lies between.
    int64_t m_unitStep = 0;                ///< The shortest step between units taken in a row; 0 until known.
    int64_t m_passedOverTicks = 0;         ///< Passed over and not yet counted.
    uint32_t m_passedOverCount = 0;
};
