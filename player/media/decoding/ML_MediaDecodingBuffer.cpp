#include "player/media/decoding/ML_MediaDecodingBuffer.h"

#include "general/os/OS_Clock.h"
#include "general/os/OS_Config.h"
#include "general/os/OS_Debug.h"
#include "general/os/OS_Text.h"
#include "general/util/UT_Numbers.h"
#include "player/dmif/DL_Channel.h"
#include "player/media/ML_Clock.h"

#include <algorithm>
#include <utility>

namespace {

// Seconds by which the clock may leap between two fetches, or a unit lag, before units are skipped.
constexpr double kLongestClockStep = 0.5;
constexpr double kLongestLag = 0.25;

/// Only "true" switches it on, when it is given.
bool isSwitchedOn(const char* key, bool byDefault = true)
{
    return OS_equalsIgnoreCase(OS_getConfig(key, byDefault ? "true" : "false"), "true");
}

/// A video decoder conceals what a damaged unit lacks from the pictures before it, as libavcodec's do, so
/// that a loss costs one damaged picture rather than all of them up to the next random access point.
bool concealsDamage(const OD_ESDescriptor& esd)
{
    return esd.decoderConfig.streamType == OD_StreamType::kVisual;
}

int64_t toTicks(double seconds, uint32_t timeScale)
{
    return UT_saturate<int64_t>(seconds * timeScale + 0.5);
}

/// Appends a fragment to bytes whose last one has `freeBits` unused, and gives the number unused after it.
unsigned appendBits(std::vector<uint8_t>& bytes, unsigned freeBits, const DL_Packet& fragment)
{
    const std::span<const uint8_t> payload = fragment.payload();
    if (payload.empty())
        return freeBits;

    if (freeBits == 0) {
        bytes.insert(bytes.end(), payload.begin(), payload.end());
    } else {
        bytes.back() &= static_cast<uint8_t>(0xFF << freeBits);
        for (const uint8_t byte : payload) {
            bytes.back() |= static_cast<uint8_t>(byte >> (8 - freeBits));
            bytes.push_back(static_cast<uint8_t>(byte << freeBits));
        }
    }
    const unsigned unused = freeBits + fragment.PaddingBits % 8u;
    if (unused >= 8)
        bytes.pop_back();
    return unused % 8;
}

} // namespace

ML_MediaDecodingBuffer::ML_MediaDecodingBuffer(const OD_ESDescriptor& esd, DL_Channel& channel,
                                               const ML_Clock& clock)
    : m_esId(esd.ES_ID),
      m_channel(channel),
      m_clock(clock),
      m_autoSkip(isSwitchedOn("media.autoSkip")),
      m_alwaysSkipToRAP(isSwitchedOn("media.alwaysSkipToRAP", !concealsDamage(esd))),
      m_passesDamage(concealsDamage(esd) && !m_alwaysSkipToRAP),
      m_assemblySize(esd.decoderConfig.bufferSizeDB)
{}

void ML_MediaDecodingBuffer::start(double endTime, bool resumes)
{
    m_endTime = endTime;
    m_started = true;
    m_deliveredCount = 0;
    m_passedOverCount = 0;
    m_passedOverTicks = 0;
    m_lastTakenCTS.reset();
    if (!resumes)
        m_handedOut.reset();
    m_passingOver = resumes ? m_handedOut : std::nullopt;
    // The decoder is where the last run left it, and needs no random access point to go on.
    if (m_passingOver)
        m_waitRAP = false;
}

void ML_MediaDecodingBuffer::stop()
{
    dropHeldUnit();
    m_lastClockTime = 0.0;
    m_started = false;
    m_waitRAP = true;
}

OS_Status ML_MediaDecodingBuffer::fetchAccessUnit(double time, uint32_t, ML_AccessUnit& unit)
{
    if (!m_started || !m_channel.isAttached())
        return kNoData;

    const double now = m_clock.getTime(OS_getMilliseconds());
    for (;;) {
        OS_TRY(holdDueUnit(time));
        if (wasHandedOut(*m_au)) {
            dropHeldUnit();
            continue;
        }
        bool skipped = false;
        OS_TRY(skipIfLate(time, now, skipped));
        m_lastClockTime = now;
        if (!skipped && admit(*m_au))
            break;
        dropHeldUnit();
    }
    unit = handOut();
    return kOk;
}

/// Units are due by their DTS, so that a decoder which reorders them has each in time.
OS_Status ML_MediaDecodingBuffer::holdDueUnit(double time)
{
    if (!m_au) {
        if (!mayTakeAnotherUnit(time))
            return kNoData;
        DL_Packet* next = nullptr;
        OS_TRY(m_channel.nextAccessUnit(next));
        m_au = next;
        if (!OS_ASSERT_TEXT(m_au != nullptr, "m_au != NULL"))
            return kNoData;
        learnStep(*m_au);
    }
    if (m_au->DTS > UT_ticksReached(time, m_au->TimeScale))
        return kNoData;
    if (m_endTime >= 0.0 && m_au->DTS > UT_ticksReached(m_endTime, m_au->TimeScale)) {
        m_started = false;
        return kEndOfStream;
    }
    return kOk;
}

bool ML_MediaDecodingBuffer::mayTakeAnotherUnit(double time)
{
    if (std::exchange(m_burstTime, time) != time)
        m_burstLength = 0;
    if (++m_burstLength <= kLongestBurst)
        return true;
    m_burstLength = 0;
    return false;
}

OS_Status ML_MediaDecodingBuffer::skipIfLate(double time, double now, bool& skipped)
{
    const bool clockJumped = m_lastClockTime + kLongestClockStep < now;
    // A caller that reads ahead of the clock, as the sound output does, is never late.
    const bool unitIsLate = time <= now && m_au->DTS < toTicks(time - kLongestLag, m_au->TimeScale);
    if (!m_autoSkip || !(clockJumped || unitIsLate))
        return kOk;

    int64_t newTime = -1;
    OS_TRY(m_channel.skipToRandomAccessPoint(toTicks(now, m_channel.getTimeScale()), newTime));
    skipped = newTime >= 0;
    m_waitRAP |= skipped;
    if (skipped)
        passOver(*m_au, newTime);
    return kOk;
}

/// Steps in composition order; those of a decoder that reorders come out of order, and the shortest forward
/// one is a frame.
void ML_MediaDecodingBuffer::learnStep(const DL_Packet& unit)
{
    if (m_lastTakenCTS && unit.CTS > *m_lastTakenCTS) {
        const int64_t step = unit.CTS - *m_lastTakenCTS;
        m_unitStep = m_unitStep > 0 ? std::min(m_unitStep, step) : step;
    }
    m_lastTakenCTS = unit.CTS;
    countPassedOver();
}

void ML_MediaDecodingBuffer::countPassedOver()
{
    if (m_passedOverTicks > 0 && m_unitStep > 0) {
        m_passedOverCount += UT_saturate<uint32_t>(static_cast<double>(m_passedOverTicks) / m_unitStep + 0.5);
        m_passedOverTicks = 0;
    }
}

/// The late unit and those after it up to the random access point that the channel reached at `reached`
/// (ticks of the channel) are passed over.
void ML_MediaDecodingBuffer::passOver(const DL_Packet& late, int64_t reached)
{
    const uint32_t scale = m_channel.getTimeScale();
    const int64_t target = scale == 0 || scale == late.TimeScale
                               ? reached
                               : UT_saturate<int64_t>(static_cast<double>(reached) * late.TimeScale / scale);
    m_passedOverTicks += std::max<int64_t>(target - late.CTS, 0);
    m_lastTakenCTS.reset();
    countPassedOver();
}

bool ML_MediaDecodingBuffer::admit(const DL_Packet& unit)
{
    if (m_alwaysSkipToRAP && (unit.Discontinuity || unit.Corrupted))
        m_waitRAP = true;
    // A duplicate is news to a decoder that is still waiting to tune in.
    if ((unit.Corrupted && !m_passesDamage) || (m_waitRAP ? !unit.RandomAccessPoint : unit.Duplicate))
        return false;
    m_waitRAP = false;
    return true;
}

/// While a resumed run passes over what the last one handed out. Units come in DTS order, and those of one
/// DTS in the order of before.
bool ML_MediaDecodingBuffer::wasHandedOut(const DL_Packet& unit)
{
    if (!m_passingOver)
        return false;
    if (unit.DTS < m_passingOver->dts || (unit.DTS == m_passingOver->dts && m_passingOver->count > 0)) {
        if (unit.DTS == m_passingOver->dts)
            --m_passingOver->count;
        return true;
    }
    m_passingOver.reset();
    return false;
}

ML_AccessUnit ML_MediaDecodingBuffer::handOut()
{
    const DL_Packet& unit = *m_au;
    const std::span<const uint8_t> data =
        unit.Next ? join(unit) : unit.payload().first(std::min(unit.AULength, unit.PayloadLength));

    const double ticks = static_cast<double>(unit.CTS) - static_cast<double>(m_lastCTS);
    if (ticks > 0.0 && unit.TimeScale != 0)
        m_frameDuration = std::min(m_frameDuration, ticks / unit.TimeScale);
    m_lastCTS = unit.CTS;

    if (m_handedOut && m_handedOut->dts == unit.DTS)
        ++m_handedOut->count;
    else
        m_handedOut = Place{unit.DTS, 1};
    ++m_deliveredCount;
    return {std::exchange(m_au, nullptr), data, unit.DTS, unit.CTS, unit.RandomAccessPoint};
}

std::span<const uint8_t> ML_MediaDecodingBuffer::join(const DL_Packet& chain)
{
    if (chain.AULength > m_assemblySize) {
        OS_LOG_WARNING(nullptr, "Internal access unit buffer for ES %u was too small, resizing from %u to %u",
                       m_esId, m_assemblySize, chain.AULength);
        m_assemblySize = chain.AULength;
    }
    m_assembly.clear();
    unsigned freeBits = 0;
    for (const DL_Packet* fragment = &chain; fragment; fragment = fragment->Next)
        freeBits = appendBits(m_assembly, freeBits, *fragment);
    return std::span(m_assembly).first(std::min<size_t>(chain.AULength, m_assembly.size()));
}

void ML_MediaDecodingBuffer::dropHeldUnit()
{
    releaseAccessUnit(std::exchange(m_au, nullptr));
}

void ML_MediaDecodingBuffer::releaseAccessUnit(DL_Packet* handle)
{
    if (handle)
        m_channel.releaseAccessUnit(handle);
}

uint32_t ML_MediaDecodingBuffer::getTimeScale() const
{
    return m_channel.getTimeScale();
}

int64_t ML_MediaDecodingBuffer::getCurrentCTS() const
{
    return m_au ? m_au->CTS : -1;
}

uint32_t ML_MediaDecodingBuffer::getVersionId() const
{
    return m_channel.getVersionId();
}
