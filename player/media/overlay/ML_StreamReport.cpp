/*
 * Turns the statistics of one stream's channel into counts, rates and columns of text. The
 * constructor takes a copy of the statistics and works out all the rates from it, so the idle test
 * and the columns agree with each other. Both sets of columns start with writeRates and then
 * append their own, in the order of the matching header in the class; a column added here needs
 * its heading there, at the same width.
 */
#include "player/media/overlay/ML_StreamReport.h"

#include "general/os/OS_Debug.h"
#include "general/util/UT_Numbers.h"
#include "player/dmif/DL_Channel.h"
#include "player/media/ML_MediaObject.h"
#include "player/media/ML_MediaSession.h"
#include "player/media/overlay/ML_OverlayLine.h"

#include <algorithm>
#include <climits>
#include <tuple>

namespace {

constexpr int kKilo = 1024;
constexpr int kMillisecondsPerSecond = 1000;
constexpr int kBitsPerByte = 8;

// What the columns have room for.
constexpr int kLargestFrameRate = 99;
constexpr double kLongestSeconds = 999.9;
constexpr size_t kLongestChannelName = 63;

ML_StreamReport::Counts countsOf(const DL_ChannelStatistics& statistics, uint32_t frames)
{
    // A negative transport total is replaced by the access unit bytes, or by 0 if those are
    // negative too, so the transport rate then follows the access unit rate.
    const int64_t transported = statistics.transportBytes >= 0
                                    ? statistics.transportBytes
                                    : std::max<int64_t>(statistics.accessUnitBytes, 0);
    return {static_cast<uint32_t>(transported), static_cast<uint32_t>(statistics.accessUnitBytes), frames};
}

// The unsigned difference, read as signed, is right across a wrap: from 4294967290 to 10 it is 16.
// A count that fell from 1000 to 0 gives -1000. This holds while the true growth stays below 2^31.
int64_t growth(uint32_t before, uint32_t now)
{
    return static_cast<int32_t>(now - before);
}

int64_t framesPerSecond(int64_t frames, int64_t milliseconds)
{
    return frames * kMillisecondsPerSecond / milliseconds;
}

// A kilobit is 1024 bits here: 64000 bytes in 500 milliseconds are 1024000 bits a second, which
// gives 1000. The product is formed in 64 bits and before the divisions, so little is lost to
// rounding.
int64_t kilobitsPerSecond(int64_t bytes, int64_t milliseconds)
{
    return bytes * kBitsPerByte * kMillisecondsPerSecond / milliseconds / kKilo;
}

/// A count that has started again gives a negative rate, which shows as -1.
int shownRate(int64_t rate, int largest = INT_MAX)
{
    return static_cast<int>(std::clamp<int64_t>(rate, -1, largest));
}

// Division cuts towards zero, so both 1023 and -1 give 0.
int kilobytes(int64_t bytes)
{
    return static_cast<int>(bytes / kKilo);
}

// Any part of a kilobit counts as a whole one: 1025 bits show as 2, and only 0 shows as 0.
// Rounding up in 64 bits leaves room for values near the top of uint32_t.
int kilobitsRoundedUp(uint32_t bits)
{
    return static_cast<int>(UT_roundUp<int64_t>(bits, kKilo) / kKilo);
}

// A negative expected count means that there is none to compare with, and gives -1. Otherwise 100
// expected and 97 received give 3, while 103 received give -3. The subtraction is done in 64 bits
// so that it cannot overflow.
int lost(int32_t expected, int32_t received)
{
    return expected < 0 ? -1 : static_cast<int>(int64_t{expected} - received);
}

// Keeps a long time within the five characters of a %5.1f column. Negative values pass unchanged.
double capped(double seconds)
{
    return std::min(seconds, kLongestSeconds);
}

double toSeconds(double ticks, uint32_t timeScale)
{
    return timeScale == 0 ? 0.0 : ticks / timeScale;
}

/// In seconds, but cut to whole milliseconds.
double toCoarseSeconds(double ticks, uint32_t timeScale)
{
    // At a time scale of 90000, 100000 ticks are 1111.1 milliseconds, which are cut to 1111 and
    // give 1.111.
    return static_cast<double>(UT_saturate<int64_t>(toSeconds(ticks * kMillisecondsPerSecond, timeScale)))
           * 0.001;
}

char typeLetter(OD_StreamType type)
{
    switch (type) {
    case OD_StreamType::kObjectDescriptor: return 'o';
    case OD_StreamType::kSceneDescription: return 's';
    case OD_StreamType::kVisual: return 'v';
    case OD_StreamType::kAudio: return 'a';
    case OD_StreamType::kMPEGJ: return 'j';
    default: return '?';
    }
}

char transportLetter(DL_TransportKind kind)
{
    switch (kind) {
    case DL_TransportKind::kLocal: return 'f';
    case DL_TransportKind::kMulticastUDP: return 'm';
    case DL_TransportKind::kUnicastUDP: return 'u';
    case DL_TransportKind::kAcknowledgedUDP: return 'r';
    case DL_TransportKind::kInterleaved: return 't';
    case DL_TransportKind::kTunnelled: return 'h';
    }
    // Reached only by a value outside the cases above, since each of them returns.
    return '?';
}

/// The first of opening, buffering and playing that is not done: in lower case while under way, else failed.
char statusLetter(const ML_MediaObject& media)
{
    if (const OS_Status status = media.getStatus(); status != kOk)
        return status == kNotReady ? 'o' : 'O';
    if (const OS_Status status = media.getPrerollStatus(); status != kOk)
        return status == kNotReady ? 'b' : 'B';
    if (const OS_Status status = media.getPlayStatus(); status != kOk)
        return status == kNotReady ? 'p' : 'P';
    return media.isFrozen() ? 'f' : '*';
}

// Each of these three writes nothing when the decoder does not know all that it takes.

OS_Status writeAudioFormat(ML_OverlayLine& line, ML_MediaDecoder& decoder)
{
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint32_t sampleSize = 0;
    OS_TRY(decoder.read<kPropertySampleRate>(rate));
    OS_TRY(decoder.read<kPropertyChannels>(channels));
    OS_TRY(decoder.read<kPropertyBytesPerSample>(sampleSize));
    line.append("fr=%d,ch=%d,sz=%d", rate, channels, sampleSize);
    return kOk;
}

OS_Status writePictureFormat(ML_OverlayLine& line, ML_MediaDecoder& decoder)
{
    ML_VideoSize size;
    OS_TRY(decoder.read<kPropertyPictureWidth>(size.width));
    OS_TRY(decoder.read<kPropertyPictureHeight>(size.height));
    line.append("sz=%dx%d", size.width, size.height);
    return kOk;
}

OS_Status writeSceneFormat(ML_OverlayLine& line, ML_MediaDecoder& decoder)
{
    bool pixelMetric = false;
    bool hasSize = false;
    OS_TRY(decoder.read<kPropertyPixelMetric>(pixelMetric));
    OS_TRY(decoder.read<kPropertyHasSize>(hasSize));
    // Without a size the pixel metric is written alone. With one, a failed read of the width or
    // height leaves out the pixel metric as well.
    if (!hasSize) {
        line.append("pm=%d", pixelMetric);
        return kOk;
    }
    ML_VideoSize size;
    OS_TRY(decoder.read<kPropertySceneWidth>(size.width));
    OS_TRY(decoder.read<kPropertySceneHeight>(size.height));
    line.append("pm=%d,sz=%dx%d", pixelMetric, size.width, size.height);
    return kOk;
}

OS_Status writeFormat(ML_OverlayLine& line, const ML_MediaStream& stream)
{
    switch (stream.getStreamType()) {
    case OD_StreamType::kAudio: return writeAudioFormat(line, stream.getDecoder());
    case OD_StreamType::kVisual: return writePictureFormat(line, stream.getDecoder());
    case OD_StreamType::kSceneDescription: return writeSceneFormat(line, stream.getDecoder());
    default: return kOk;
    }
}

} // namespace

// Members are initialised in the order of their declaration, so m_statistics must stay declared
// before m_counts, and m_counts before the three rates.
ML_StreamReport::ML_StreamReport(const ML_MediaObject& media, const ML_MediaStream& stream,
                                 const Counts& before, int64_t elapsed)
    : m_media(media),
      m_stream(stream),
      m_statistics(stream.getChannel().getStatistics()),
      m_counts(countsOf(m_statistics, stream.getFrameCount())),
      m_frameRate(framesPerSecond(growth(before.frames, m_counts.frames), elapsed)),
      m_transportRate(kilobitsPerSecond(growth(before.transportBytes, m_counts.transportBytes), elapsed)),
      m_unitRate(kilobitsPerSecond(growth(before.accessUnitBytes, m_counts.accessUnitBytes), elapsed))
{}

// The three letters printed together fill the Kts column: stream type, transport and status. The
// media object must have an object descriptor, but may lack a session, which shows as 0.
void ML_StreamReport::writeRates(ML_OverlayLine& line) const
{
    const ML_MediaSession* session = m_media.getSession();
    line.append("%3d %4d %3d %c%c%c %2d %4d %4d", m_media.getObjectDescriptor()->objectDescriptorID,
                m_stream.getChannel().getESID(), session ? session->getSerial() : 0,
                typeLetter(m_stream.getStreamType()), transportLetter(m_statistics.transportKind),
                statusLetter(m_media), shownRate(m_frameRate, kLargestFrameRate), shownRate(m_transportRate),
                shownRate(m_unitRate));
}

void ML_StreamReport::writeTraffic(ML_OverlayLine& line, uint64_t now) const
{
    const DL_ChannelStatistics& of = m_statistics;
    DL_Channel& channel = m_stream.getChannel();
    const uint32_t timeScale = channel.getTimeScale();
    // Both ends are converted before the subtraction, so the difference can be negative without
    // wrapping.
    const double buffered =
        static_cast<double>(of.lastBufferedTime) - static_cast<double>(of.firstBufferedTime);
    const auto time = static_cast<double>(channel.getMediaTimeAt(static_cast<int64_t>(now)));
    const auto available =
        static_cast<double>(std::max(of.firstBufferedTime, m_stream.getBuffer().getCurrentCTS()));

    writeRates(line);
    line.append(" %4d %5.1f %2d", kilobytes(of.bufferedBytes), capped(toCoarseSeconds(buffered, timeScale)),
                of.bufferFillPercent);
    line.append(" %5d %5d %5d %5d", m_counts.frames, of.accessUnitsReceived, of.slPacketsReceived,
                of.rtpPacketsReceived);
    line.append(" %5d %5d %5d %5d", lost(of.accessUnitsExpected, of.accessUnitsReceived),
                lost(of.slPacketsExpected, of.slPacketsReceived),
                lost(of.rtpPacketsExpected, of.rtpPacketsReceived), of.rtpPacketsOutOfOrder);
    line.append(" %6d %6d %6d %6d", kilobytes(of.accessUnitBytes), kilobytes(of.slBytes),
                kilobytes(of.rtpBytes), kilobytes(of.transportBytes));
    // The first two times are in ticks of the channel's time scale and need converting; the
    // duration is used as seconds directly. An available time below zero shows as -1.00, whatever
    // its size.
    line.append(" %6.2f %6.2f %6.2f", toSeconds(time, timeScale),
                available < 0.0 ? -1.0 : toCoarseSeconds(available, timeScale),
                capped(channel.getDuration()));
    line.append(" %4d %4d %4d %4d %2d", of.rtcpPacketsReceived, kilobytes(of.rtcpBytesReceived),
                of.rtcpReportsSent, kilobytes(of.rtcpBytesSent), of.rtcpMemberCount);
    // Ten characters hold the largest 32-bit identifier, 4294967295.
    line.append(" %6.1f %6.1f %10u %10u", capped(of.secondsSinceLastReport),
                capped(of.secondsUntilNextReport), of.localSSRC, of.senderSSRC);
}

void ML_StreamReport::writeInfo(ML_OverlayLine& line) const
{
    const OD_DecoderConfigDescriptor& config = m_stream.getESD().decoderConfig;
    std::string channelName = m_stream.getChannel().getName();
    if (!OS_ASSERT_TEXT(channelName.size() <= kLongestChannelName, "strlen(channelStr) < sizeof(channelStr)"))
        channelName.resize(kLongestChannelName);

    // A version stamp has 4 bits for the product, 5 for its version and 11 for the build.
    const uint32_t stamp = m_stream.getChannel().getVersionId();

    writeRates(line);
    line.append(" %2.1f %7d %4d %4d", m_media.getFrameDuration(), config.bufferSizeDB,
                kilobitsRoundedUp(config.maxBitrate), kilobitsRoundedUp(config.avgBitrate));
    // The shift binds tighter than the mask. A stamp of 0x12345 gives 1, 4 and 837; bits above the
    // lowest 20 are ignored.
    line.append(" %3d %4d %4d", stamp >> 16 & 0xF, stamp >> 11 & 0x1F, stamp & 0x7FF);
    line.append("  %s;%s;", channelName.c_str(), m_stream.getDecoder().getName());
    // The status is dropped on purpose: the format is the last part of the line, so when the
    // decoder cannot supply it the line simply ends after the decoder's name.
    std::ignore = writeFormat(line, m_stream);
}
