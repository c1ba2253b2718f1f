/*
 * Feeds the samples of one movie track to a decoder, one access unit at a time. init() has to
 * succeed first, because the reader, the time scale and the decoder information that the rest
 * works with come from it. seek() places the reader, and nextAccessUnit() then reads from there
 * into a single buffer, which stays taken until releaseAccessUnit() gives the unit back. The time
 * of the next unit is shared state: seeking and reading move it, while the buffered range,
 * skipping and the cut time are worked out from it.
 */
#include "player/dmif/local/DL_MP4Channel.h"

#include "general/os/OS_Debug.h"
#include "general/util/UT_Numbers.h"
#include "general/util/UT_Text.h"
#include "player/dmif/local/DL_MP4Status.h"
#include "player/dmif/local/DL_PlaceholderScenes.h"

#include <algorithm>
#include <cinttypes>

namespace {

/// The extended type of the user-data item in which a producer can leave a version identifier.
constexpr MP4UUID kVersionItem = {0xF7, 0x8C, 0xAA, 0x0C, 0x36, 0xBE, 0x4C, 0xE9,
                                  0x87, 0xD2, 0x03, 0xC2, 0x56, 0xDA, 0xBE, 0xB2};
constexpr uint32_t kVersionIdMask = 0x00FFFFFF;

} // namespace

// The media has to be fetched before its time scale and decoder information can be read. The
// reader is made last, and its presence is what the assertion takes as the sign of an earlier
// init().
OS_Status DL_MP4Channel::init()
{
    OS_ASSERT_TEXT(!m_reader, "!m_initialized");
    DL_TRY_MP4(MP4GetTrackID(m_track, m_esId));
    DL_TRY_MP4(MP4GetTrackMedia(m_track, m_media));
    DL_TRY_MP4(MP4GetMediaTimeScale(*m_media, m_timeScale));
    OS_TRY(readVersionId());
    // A track's duration counts in the movie's time scale, not the media's: 1500 ticks at 600 per
    // second end at 2.5 s. A failure here is no error, since m_trackEnd then stays 0 and
    // getDuration() falls back on the samples.
    uint64_t trackDuration = 0;
    uint32_t movieTimeScale = 0;
    if (MP4GetTrackDuration(m_track, trackDuration) == MP4Status::kOk
        && MP4GetMovieTimeScale(*m_movie, movieTimeScale) == MP4Status::kOk && movieTimeScale != 0
        && MP4GetMediaDuration(*m_media, m_mediaDuration) == MP4Status::kOk)
        m_trackEnd = static_cast<double>(trackDuration) / movieTimeScale;

    MP4DecoderInformation decoder;
    m_decoderSpecificInfo.clear();
    DL_TRY_MP4(MP4GetMediaDecoderInformation(*m_media, 1, decoder, &m_decoderSpecificInfo));
    m_streamType = static_cast<OD_StreamType>(decoder.streamType);
    return MP4ErrorToResult(MP4TrackReader_create(m_track, m_reader));
}

OS_Status DL_MP4Channel::readVersionId()
{
    MP4UserData* userData = nullptr;
    DL_TRY_MP4(MP4GetTrackUserData(m_track, userData));
    // Having no such item is normal and leaves the version identifier as it was.
    if (MP4GetUserDataEntryCount(*userData, kVersionItem) == 0)
        return kOk;

    MP4Handle item;
    DL_TRY_MP4(MP4GetIndUserDataItem(*userData, item, kVersionItem, 1));
    // An item too short for four bytes is ignored. Of the four, the mask drops the top one: 01 00
    // 00 2A gives 42.
    if (item.size() >= sizeof(uint32_t))
        m_versionId = UT_loadBigEndian<uint32_t>(item) & kVersionIdMask;
    return kOk;
}

bool DL_MP4Channel::isPlaceholderScene() const
{
    // A reader of its own leaves the place of m_reader untouched, so this can be asked at any
    // point of play.
    MP4TrackReaderPtr reader;
    MP4Handle scene;
    MP4AccessUnit unit;
    // The second read has to report the end of the file; another unit, or a read error, means that
    // this is not a placeholder. It passes no buffer, so `scene` still holds the first unit for
    // the comparison.
    const bool isOnlyUnit =
        m_streamType == OD_StreamType::kSceneDescription
        && MP4TrackReader_create(m_track, reader) == MP4Status::kOk
        && MP4TrackReader_getNextAccessUnit(*reader, &scene, unit) == MP4Status::kOk
        && MP4TrackReader_getNextAccessUnit(*reader, nullptr, unit) == MP4Status::kEndOfFile;
    return isOnlyUnit
           && (std::ranges::equal(scene, kAudioPlaceholderScene)
               || std::ranges::equal(scene, kVideoPlaceholderScene)
               || std::ranges::equal(scene, kAudioVideoPlaceholderScene));
}

void DL_MP4Channel::attach(const DL_ChannelSetup& setup)
{
    OS_ASSERT(!m_attached);
    // Reserving may move the buffer, which must not happen while a unit read into it is still out.
    if (!m_auInUse)
        m_unitBytes.reserve(setup.bufferSizeDB);
    DL_LocalChannel::attach(setup);
}

void DL_MP4Channel::detach()
{
    OS_ASSERT(m_attached);
    DL_LocalChannel::detach();
}

OS_Status DL_MP4Channel::play(int64_t playTime, double start, double end, double& playedStart)
{
    OS_ASSERT(!m_playing);
    return DL_LocalChannel::play(playTime, start, end, playedStart);
}

/// The reader maps the track's timeline onto its media, edits and all.
OS_Status DL_MP4Channel::seek(int64_t time, int64_t& reached)
{
    // A negative time is raised to 0 first, as the cast to unsigned would turn it into a huge one.
    DL_TRY_MP4(MP4TrackReader_seek(*m_reader, static_cast<uint64_t>(std::max<int64_t>(time, 0)),
                                   MP4Direction::kBackward, reached));
    m_nextTime = reached;
    return kOk;
}

OS_Status DL_MP4Channel::findRandomAccessPoint(int64_t time, int64_t& found)
{
    // Unlike seek(), this only looks: m_nextTime stays, and so does the place from which units are
    // read.
    DL_TRY_MP4(MP4TrackReader_locate(*m_reader, static_cast<uint64_t>(std::max<int64_t>(time, 0)),
                                     MP4Direction::kBackward, found));
    return kOk;
}

OS_Status DL_MP4Channel::nextAccessUnit(DL_Packet*& unit)
{
    // The next read overwrites m_unitBytes, so the previous unit has to be back by now.
    OS_ASSERT(!m_auInUse);
    if (!m_playing)
        return kNoData;
    if (m_endOfStream)
        return kEndOfStream;

    MP4AccessUnit sample;
    const MP4Status status = MP4TrackReader_getNextAccessUnit(*m_reader, &m_unitBytes, sample);
    // The data of a file is all there or cut short, as an interrupted download leaves it, or as it is when
    // the file is cut short while it plays: a track then ends at its last whole sample.
    if (status == MP4Status::kIoError) {
        // With m_nextTime at 90000 and 30000 ticks per second, the track ends at 3.000 s. Before
        // any seek or read m_nextTime is -1, which counts as 0.
        const double end =
            m_timeScale != 0 ? static_cast<double>(std::max<int64_t>(m_nextTime, 0)) / m_timeScale : 0.0;
        OS_LOG_WARNING(nullptr, "track %u ends at %.3f s, where the file is cut short", m_esId, end);
        if (MP4MovieFileIsCutShort(*m_movie))
            m_cutTime = end;
    }
    // The flag makes later calls answer at once without asking the reader again. Any other error
    // goes to the caller and does not end the stream.
    m_endOfStream = status == MP4Status::kEndOfFile || status == MP4Status::kIoError;
    if (m_endOfStream)
        return kEndOfStream;
    DL_TRY_MP4(status);

    const int64_t dts = sample.DTS;
    // Time that stands still or runs backwards is only logged; the unit is delivered all the same.
    if (dts <= m_lastDTS)
        OS_LOG_WARNING(nullptr, "es %u: DTS <= lastDTS (%" PRId64 " <= %" PRId64 ")", m_esId, dts, m_lastDTS);
    OS_TRY(deliver(m_unitBytes, dts, sample.CTS, sample.isRandomAccessPoint(), unit));
    // Reached only when delivery succeeded, so a failed one neither moves the time nor marks the
    // buffer as taken. A unit at 3000 that lasts 1000 puts the next at 4000.
    m_nextTime = dts + sample.duration;
    m_auInUse = true;
    return kOk;
}

void DL_MP4Channel::releaseAccessUnit(DL_Packet*)
{
    OS_ASSERT_TEXT(m_auInUse.exchange(false), "m_auInUse");
}

OS_Status DL_MP4Channel::getBufferedTimeRange(DL_TimeRange& range)
{
    // Nothing is queued, so the range is a single point, the next unit's time, or -1 once the
    // stream has ended.
    range.first = range.last = m_endOfStream ? -1 : m_nextTime;
    return kOk;
}

OS_Status DL_MP4Channel::skipToRandomAccessPoint(int64_t time, int64_t& newTime)
{
    // The -1 stays when `time` is not past the next unit: skipping only goes forward.
    newTime = -1;
    return time > m_nextTime ? skipAhead(time, newTime) : kOk;
}

double DL_MP4Channel::getDuration() const
{
    uint64_t duration = 0;
    if (m_timeScale == 0 || MP4GetMediaDurationInFile(*m_media, duration) != MP4Status::kOk)
        return -1.0;
    // An empty edit puts the samples later on the presentation's time line, and the track ends where its
    // edits do; a file cut short ends with its last whole sample.
    const double inFile = static_cast<double>(duration) / m_timeScale;
    // Ten seconds of samples behind an empty edit of two give 12. If the file holds only six of
    // those ten, the durations differ and the answer is 6. Edits that end the track before its
    // samples do not shorten the answer.
    if (m_trackEnd > inFile && duration == m_mediaDuration)
        return m_trackEnd;
    return inFile;
}

std::string DL_MP4Channel::getName() const
{
    return UT_format("track %u", m_esId);
}
