/*
 * Serves a whole file as a single access unit and fills in the stream description that goes with
 * it. Each open goes through read, which checks the size against a limit, loads the bytes and
 * resets info; the subclasses then add their types and decoder specific info. m_delivered and
 * m_released carry the state between calls: the first nextAccessUnit hands out the bytes, the next
 * one frees them and reports the end, and a seek makes the file available again.
 */
#include "general/util/UT_WholeFileInputStream.h"

#include "general/os/OS_Config.h"
#include "general/os/OS_Debug.h"
#include "general/os/OS_File.h"
#include "general/util/UT_Numbers.h"
#include "general/util/UT_Text.h"

#include <algorithm>
#include <utility>

namespace {

constexpr uint32_t kTimeScale = 1000;
constexpr uint32_t kSceneStream = 3;
constexpr uint32_t kVisualStream = 4;
constexpr uint32_t kJPEGObjectType = 0x6C;
constexpr uint32_t kJPEG2000ObjectType = 0x6E;
constexpr uint32_t kTextSceneObjectType = 0xC4;

/// Above the raw bytes of the largest picture that the decoders take, 8192 x 8192 in 24 bits.
constexpr UT_WholeFileInputStream::Limit kPictureLimit = {"media.maxPictureFile", 192, "picture"};
constexpr double kBytesPerMegabyte = 1 << 20;

std::vector<uint8_t> describeJPEG(std::span<const uint8_t> file)
{
    // SOF0 with a length below 256. The last one counts, since a thumbnail has its own before it.
    constexpr std::string_view kFrameHeader{"\xFF\xC0\x00", 3};
    // The marker and the length take two bytes each and the sample precision one, so the height
    // begins at 5.
    constexpr size_t kSizeOffset = 5;
    constexpr size_t kSizeLength = 5; // height, width, components
    constexpr size_t kHeaderLength = kSizeOffset + kSizeLength;

    std::vector<uint8_t> info(sizeof(uint16_t) + kSizeLength);
    // Also keeps the subtraction below from wrapping around for a short file.
    if (file.size() < kHeaderLength)
        return info;
    // The search starts 10 bytes before the end, so the five size bytes behind a match always lie
    // inside the file.
    const size_t position = UT_asText(file).rfind(kFrameHeader, file.size() - kHeaderLength);
    if (position != std::string_view::npos) {
        UT_storeBigEndian(info, static_cast<uint16_t>(position));
        std::ranges::copy(file.subspan(position + kSizeOffset, kSizeLength), info.begin() + sizeof(uint16_t));
    }
    return info;
}

std::vector<uint8_t> findSceneConfiguration(std::string_view text)
{
    const size_t start = text.find("BIFSConfig");
    // When the keyword is missing, start is npos and this search fails as well, so one test covers
    // both cases. The block ends at the first closing brace, which is included.
    const size_t end = text.find('}', start);
    if (end == std::string_view::npos)
        return {};
    return {text.begin() + start, text.begin() + end + 1};
}

} // namespace

double UT_WholeFileInputStream::Limit::getBytes() const
{
    return OS_getConfigDouble(key, fallback) * kBytesPerMegabyte;
}

OS_Status UT_WholeFileInputStream::read(UT_StreamInfo& info, const Limit& limit)
{
    uint32_t size = 0;
    OS_TRY(OS_getFileSize(m_fileName, size));
    // Compared as double, so a setting with a fraction, or one above what 32 bits hold, works as
    // it is.
    if (static_cast<double>(size) > limit.getBytes()) {
        OS_LOG_ERROR(nullptr, "%s is refused: %u bytes is more than %s allows for a %s (%g MB)",
                     m_fileName.c_str(), size, limit.key, limit.kind, limit.getBytes() / kBytesPerMegabyte);
        return kOutOfMemory;
    }
    OS_TRY(OS_readFile(m_fileName, m_bytes));
    m_delivered = false;
    // This replaces info as a whole, so callers must set their stream and object types after read,
    // not before. The bit rate is worked out in double because eight times the size may not fit in
    // 32 bits.
    info = {.timeScale = kTimeScale,
            .bufferSize = static_cast<uint32_t>(m_bytes.size()),
            .maxBitrate = UT_saturate<uint32_t>(8.0 * static_cast<double>(m_bytes.size()))};
    return kOk;
}

OS_Status UT_WholeFileInputStream::nextAccessUnit(UT_StreamUnit& unit)
{
    // Tests and sets the flag in one step: the first call after an open or a seek goes on to
    // deliver, later ones end the stream.
    if (std::exchange(m_delivered, true)) {
        // The unit has been given back: a scene or a picture need not keep its file in memory as well. A
        // seek reads it again.
        m_bytes = std::vector<uint8_t>();
        // Tells the first call after a seek that m_bytes is empty because it was freed, and must
        // be loaded again.
        m_released = true;
        return kEndOfStream;
    }
    if (m_released) {
        if (const OS_Status status = OS_readFile(m_fileName, m_bytes); status != kOk) {
            // The exchange above has already marked the unit as delivered. Taking that back lets
            // the next call try the file again instead of reporting the end of the stream.
            m_delivered = false;
            OS_LOG_WARNING(nullptr, "%s cannot be read again: %s", m_fileName.c_str(),
                           OS_getErrorString(status));
            return status;
        }
        m_released = false;
    }
    unit = {.randomAccess = true, .data = m_bytes};
    return kOk;
}

OS_Status UT_WholeFileInputStream::seek(uint64_t /*time*/, uint64_t& actualTime)
{
    // The only unit is at time 0, so every seek lands there, whatever time was asked for.
    m_delivered = false;
    actualTime = 0;
    return kOk;
}

void UT_WholeFileInputStream::close()
{
    // Assigning a new vector gives the memory back, which clear() would not do.
    m_bytes = std::vector<uint8_t>();
}

OS_Status UT_WholeFileInputStream::nextTimeStamp(int64_t& time)
{
    time = kUnknownTime;
    return kOk;
}

OS_Status UT_PictureInputStream::openPicture(UT_StreamInfo& info, uint32_t objectTypeIndication)
{
    if (const OS_Status status = read(info, kPictureLimit); status != kOk) {
        OS_LOG_WARNING(nullptr, "Failed to open %s", m_fileName.c_str());
        return status;
    }
    info.objectTypeIndication = objectTypeIndication;
    info.streamType = kVisualStream;
    return kOk;
}

OS_Status UT_JPEGInputStream::open(UT_StreamInfo& info)
{
    OS_TRY(openPicture(info, kJPEGObjectType));
    // Worked out while the file is still in memory and kept in a member, since m_bytes is let go
    // after delivery.
    m_decoderSpecificInfo = describeJPEG(m_bytes);
    info.decoderSpecificInfo = m_decoderSpecificInfo;
    return kOk;
}

OS_Status UT_JPEG2000InputStream::open(UT_StreamInfo& info)
{
    return openPicture(info, kJPEG2000ObjectType);
}

OS_Status UT_TextSceneInputStream::open(UT_StreamInfo& info)
{
    OS_TRY(read(info, UT_kSceneFileLimit));
    // A scene without the block still opens, with empty decoder specific info.
    m_decoderSpecificInfo = findSceneConfiguration(UT_asText(m_bytes));
    info.objectTypeIndication = kTextSceneObjectType;
    info.streamType = kSceneStream;
    info.decoderSpecificInfo = m_decoderSpecificInfo;
    return kOk;
}
