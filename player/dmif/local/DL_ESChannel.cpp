/*
 * Opening picks a stream class by the file's name and first bytes, and every route ends in the
 * open() that takes a stream, which fixes the time scale, the start offset and the end. From then
 * on the channel translates: requests arrive in presentation ticks and go to the stream in its own
 * time, and the answers come back shifted by the start offset. Units pass through deliver() of the
 * base class, which applies the range set by play().
 */
#include "player/dmif/local/DL_ESChannel.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_File.h"
#include "general/os/OS_Text.h"
#include "general/util/UT_MMFInputStream.h"
#include "general/util/UT_Text.h"
#include "general/util/UT_WholeFileInputStream.h"
#include "player/dmif/DL_VideoSize.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr uint32_t kFallbackTimeScale = 1000;
constexpr size_t kMaxNameLength = 31;

enum class Picture { kNone, kJPEG, kJPEG2000, kOther };

/// A picture format, by the magic number at the start of its file.
struct PictureSignature {
    std::string_view bytes;
    size_t offset;
    Picture kind;
    const char* name;
};

// Entries that contain a zero byte give their length, because a string_view made from a bare
// literal ends at the first zero.
constexpr std::array<PictureSignature, 9> kPictureSignatures = {{
    {"\xFF\xD8\xFF", 0, Picture::kJPEG, "JPEG"},
    {{"\0\0\0\x0CjP  \r\n\x87\n", 12}, 0, Picture::kJPEG2000, "JPEG 2000"}, // ISO/IEC 15444-1, I.5.1
    {"\xFF\x4F\xFF\x51", 0, Picture::kJPEG2000, "JPEG 2000"},               // SOC and SIZ, A.4.1
    {"\x89PNG\r\n\x1A\n", 0, Picture::kOther, "PNG"},
    {"GIF8", 0, Picture::kOther, "GIF"},
    {"BM", 0, Picture::kOther, "BMP"},
    {{"II*\0", 4}, 0, Picture::kOther, "TIFF"},
    {{"MM\0*", 4}, 0, Picture::kOther, "TIFF"},
    {"WEBP", 8, Picture::kOther, "WebP"},
}};
// Both the JP2 signature and "WEBP" at offset 8 end at byte 12. A signature that reaches further
// needs a larger value here, or it can never match.
constexpr size_t kLongestSignature = 12;

/// What the start of the file says it is. None for a file that cannot be read, whose stream says why.
const PictureSignature* findPictureSignature(const std::string& path)
{
    std::array<uint8_t, kLongestSignature> start{};
    const OS_File file = OS_openRegularFile(path);
    const size_t read = file ? OS_readAt(file.get(), 0, start) : 0;
    // Only the bytes really read are compared, so the zero padding after a short file cannot
    // match.
    const std::string_view bytes = UT_asText(std::span<const uint8_t>(start).first(read));
    for (const PictureSignature& signature : kPictureSignatures) {
        // substr() throws for a position past the end, hence the limit: in a file of 5 bytes,
        // offset 8 becomes 5 and leaves an empty text that matches nothing.
        if (bytes.substr(std::min(signature.offset, bytes.size())).starts_with(signature.bytes))
            return &signature;
    }
    return nullptr;
}

/// The name tells a JPEG, whatever it holds; any other file is told by its start, and is a stream of its own
/// unless that is a picture's.
Picture findPicture(const std::string& path, const char*& formatName)
{
    const PictureSignature* signature = findPictureSignature(path);
    formatName = signature ? signature->name : "";
    // Only the signature of a format that is not shown overrides the name. A PNG called "a.jpg" is
    // refused, while one with an unknown start, or even a JPEG 2000 start, goes to the JPEG
    // stream.
    if (OS_endsWithIgnoreCase(path, ".jpg") || OS_endsWithIgnoreCase(path, ".jpeg"))
        return !signature || signature->kind != Picture::kOther ? Picture::kJPEG : Picture::kOther;
    return signature ? signature->kind : Picture::kNone;
}

} // namespace

OS_Status DL_ESChannel::open(const std::string& path, uint32_t esId, Timing timing, UT_StreamInfo& info)
{
    if (OS_endsWithIgnoreCase(path, ".wrl"))
        return open(std::make_unique<UT_TextSceneInputStream>(path), esId, timing, info);

    const char* format = nullptr;
    switch (findPicture(path, format)) {
    case Picture::kJPEG: return openPicture(std::make_unique<UT_JPEGInputStream>(path), esId, timing, info);
    case Picture::kJPEG2000:
        return openPicture(std::make_unique<UT_JPEG2000InputStream>(path), esId, timing, info);
    case Picture::kOther:
        OS_LOG_ERROR(nullptr,
                     "%s is a %s picture, a format that the player does not show: it shows JPEG and "
                     "JPEG 2000",
                     path.c_str(), format);
        return kNoDecoderForObjectType;
    case Picture::kNone: break;
    }

    auto stream = std::make_unique<UT_MMFInputStream>(path);
    // The reference outlives the move because m_stream owns the object once open() succeeds; on
    // failure OS_TRY leaves before it is used.
    const UT_MMFInputStream& mmf = *stream;
    OS_TRY(open(std::move(stream), esId, timing, info));
    m_versionId = mmf.getStreamInfo24();
    return kOk;
}

OS_Status DL_ESChannel::openPicture(std::unique_ptr<UT_PictureInputStream> stream, uint32_t esId,
                                    Timing timing, UT_StreamInfo& info)
{
    const UT_PictureInputStream& picture = *stream;
    OS_TRY(open(std::move(stream), esId, timing, info));
    // A header without a readable size leaves this empty, and the picture still counts as opened.
    m_pictureSize = DL_DetectPictureSize(picture.getPicture());
    return kOk;
}

OS_Status DL_ESChannel::open(std::unique_ptr<UT_InputStream> stream, uint32_t esId, Timing timing,
                             UT_StreamInfo& info)
{
    // The stream is kept only once it is open, so m_stream stays as it was on failure.
    OS_TRY(stream->open(info));
    m_stream = std::move(stream);
    m_esId = esId;

    // This must be settled before the first toTicks(), which multiplies by it.
    m_timeScale = info.timeScale;
    if (m_timeScale == 0) {
        m_timeScale = kFallbackTimeScale;
        OS_LOG_WARNING(nullptr, "Timescale of channel %u was zero, changed to %u", esId, m_timeScale);
    }

    m_startOffset = std::max<int64_t>(toTicks(timing.startOffset), 0);
    // With a time scale of 1000, an offset of 2 s, a duration of 5 s and a presentation end of 6
    // s, the end is first 2000 + 5000 = 7000 and is then cut to 6000. It only feeds getDuration();
    // play() decides where delivery ends.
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
    // "scenes/intro.wrl" becomes "intro.wrl", and a name that ends in '/' becomes empty.
    const size_t slash = name.rfind('/');
    m_name = name.substr(slash == std::string_view::npos ? 0 : slash + 1, kMaxNameLength);
}

OS_Status DL_ESChannel::seek(int64_t time, int64_t& reached)
{
    uint64_t streamTime = 0;
    // A time before the start offset asks for stream time 0. With an offset of 2000, a request for
    // 500 that lands on the stream's first unit at 0 reports 2000.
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
    // Once set, by the stream, by deliver() or by stop(), the flag keeps the stream from being
    // read again until play() clears it. Other errors leave it clear, so the next call tries
    // again.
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
    // Nothing is buffered ahead, so the range shrinks to one point, which is -1 before the first
    // unit.
    range.first = range.last = m_deliveredTime;
    return kOk;
}

OS_Status DL_ESChannel::skipToRandomAccessPoint(int64_t time, int64_t& newTime)
{
    newTime = -1;
    // Until a unit has been delivered since play, there is nothing to skip from, and `newTime`
    // stays -1.
    return m_lastDTS != kNoTime ? skipAhead(time, newTime) : kOk;
}

double DL_ESChannel::getDuration() const
{
    return m_endTime < 0 ? -1.0 : static_cast<double>(m_endTime) / m_timeScale;
}
