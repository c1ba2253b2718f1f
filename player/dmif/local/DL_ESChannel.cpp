#include "player/dmif/local/DL_ESChannel.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Text.h"
#include "general/util/UT_MMFInputStream.h"
#include "general/util/UT_WholeFileInputStream.h"
#include "player/dmif/DL_VideoSize.h"

#include <algorithm>

namespace {

constexpr uint32_t kFallbackTimeScale = 1000;
constexpr size_t kMaxNameLength = 31;

} // namespace

OS_Status DL_ESChannel::open(const std::string& path, uint32_t esId, Timing timing, UT_StreamInfo& info)
{
    if (OS_endsWithIgnoreCase(path, ".wrl"))
        return open(std::make_unique<UT_TextSceneInputStream>(path), esId, timing, info);
    if (OS_endsWithIgnoreCase(path, ".jpg")) {
        auto stream = std::make_unique<UT_JPEGInputStream>(path);
        const UT_JPEGInputStream& picture = *stream;
        OS_TRY(open(std::move(stream), esId, timing, info));
        m_pictureSize = DL_DetectPictureSize(picture.getPicture());
        return kOk;
    }

    auto stream = std::make_unique<UT_MMFInputStream>(path);
    const UT_MMFInputStream& mmf = *stream;
    OS_TRY(open(std::move(stream), esId, timing, info));
    m_versionId = mmf.getStreamInfo24();
    return kOk;
}

OS_Status DL_ESChannel::open(std::unique_ptr<UT_InputStream> stream, uint32_t esId, Timing timing,
                             UT_StreamInfo& info)
{
    OS_TRY(stream->open(info));
    m_stream = std::move(stream);
    m_esId = esId;

    m_timeScale = info.timeScale;
    if (m_timeScale == 0) {
        m_timeScale = kFallbackTimeScale;
        OS_LOG_WARNING(nullptr, "Timescale of channel %u was zero, changed to %u", esId, m_timeScale);
    }

    m_startOffset = std::max<int64_t>(toTicks(timing.startOffset), 0);
    const int64_t duration = timing.duration < 0.0 ? info.duration : toTicks(timing.duration);
    m_endTime = duration < 0 ? -1 : toPresentationTime(static_cast<uint64_t>(duration));
    if (timing.presentationEnd >= 0.0) {
        const int64_t end = toTicks(timing.presentationEnd);
        m_endTime = m_endTime < 0 ? end : std::min(m_endTime, end);
    }
    return kOk;
}

void DL_ESChannel::close()
{
    if (m_stream)
        m_stream->close();
    m_stream.reset();
}

void DL_ESChannel::setName(std::string_view name)
{
    const size_t slash = name.rfind('/');
    m_name = name.substr(slash == std::string_view::npos ? 0 : slash + 1, kMaxNameLength);
}

OS_Status DL_ESChannel::seek(int64_t time, int64_t& reached)
{
    uint64_t streamTime = 0;
    OS_TRY(m_stream->seek(toStreamTime(time), streamTime));
    reached = toPresentationTime(streamTime);
    return kOk;
}

OS_Status DL_ESChannel::findRandomAccessPoint(int64_t time, int64_t& found)
{
    uint64_t streamTime = 0;
    OS_TRY(m_stream->findRandomAccessPoint(toStreamTime(time), streamTime));
    found = toPresentationTime(streamTime);
    return kOk;
}

OS_Status DL_ESChannel::nextAccessUnit(DL_Packet*& unit)
{
    if (m_endOfStream)
        return kEndOfStream;

    UT_StreamUnit read;
    const OS_Status status = m_stream->nextAccessUnit(read);
    m_endOfStream = status == kEndOfStream;
    OS_TRY(status);
    OS_TRY(deliver(read.data, toPresentationTime(read.decodingTime), toPresentationTime(read.compositionTime),
                   read.randomAccess, unit));
    m_deliveredTime = unit->DTS;
    return kOk;
}

OS_Status DL_ESChannel::getBufferedTimeRange(DL_TimeRange& range)
{
    range.first = range.last = m_deliveredTime;
    return kOk;
}

OS_Status DL_ESChannel::skipToRandomAccessPoint(int64_t time, int64_t& newTime)
{
    newTime = -1;
    return m_lastDTS != kNoTime ? skipAhead(time, newTime) : kOk;
}

double DL_ESChannel::getDuration() const
{
    return m_endTime < 0 ? -1.0 : static_cast<double>(m_endTime) / m_timeScale;
}
