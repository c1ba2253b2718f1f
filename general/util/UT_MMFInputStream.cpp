/*
 * Reads access units from a local file that holds a header, a decoder configuration and then
 * units, each behind a 16-byte header. open checks the header and configuration and, if wanted,
 * loads or builds an index of random access points in a file beside it. nextAccessUnit walks
 * forward from m_position, and seek moves that position to a place found in the index or, without
 * one, by scanning the unit headers. All reads name their offset, so searching and peeking do not
 * disturb the position.
 */
#include "general/util/UT_MMFInputStream.h"

#include "general/os/OS_Debug.h"
#include "general/util/UT_BitReader.h"
#include "general/util/UT_BitWriter.h"
#include "general/util/UT_Text.h"

#include <array>
#include <optional>
#include <unistd.h>

namespace {

// The length is spelt out because the literal alone would end at its first zero byte.
constexpr std::string_view kFileMagic{"magnet\0\0", 8};
constexpr std::string_view kIndexMagic{"magnet\0\2", 8};
constexpr uint32_t kCodeLength = 4;
constexpr uint32_t kFileHeaderSize = 20;
constexpr uint32_t kUnitHeaderSize = 16;
constexpr uint32_t kIndexEntrySize = 8;
constexpr int kMaxIndexBuilds = 2;

constexpr uint32_t kDecoderConfigTag = 4;
constexpr uint32_t kDecoderSpecificInfoTag = 5;

/// The expandable size of a descriptor (ISO/IEC 14496-1), when the reader holds that many bytes.
std::optional<uint64_t> readDescriptorSize(UT_BitReader& in)
{
    constexpr int kMaxSizeBytes = 5;
    uint64_t size = 0;
    for (int i = 0; i < kMaxSizeBytes; ++i) {
        const bool more = in.readBit();
        size = size << 7 | in.readBits(7);
        if (!more)
            return !in.isAtEnd() && size * 8 <= in.getBitsLeft() ? std::optional(size) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

struct UT_MMFInputStream::UnitHeader {
    uint32_t size = 0;
    uint32_t compositionTime = 0;
    uint32_t decodingTime = 0;
    uint32_t flags = 0;

    [[nodiscard]] bool isRandomAccess() const { return (flags & 1) != 0; }
    // Added in 64 bits, since a size of 0xFFFFFFFF plus 16 would wrap to 15 in 32.
    [[nodiscard]] uint64_t totalSize() const { return uint64_t{kUnitHeaderSize} + size; }
};

OS_Status UT_MMFInputStream::open(UT_StreamInfo& info)
{
    if (const OS_Status status = readFileHeader(info); status != kOk) {
        OS_LOG_WARNING(nullptr, "Failed to open %s", m_fileName.c_str());
        close();
        return status;
    }
    // The last index entry marks the end of the stream, so its time is the duration. A missing
    // index does not fail the open; it only leaves the duration unknown.
    info.duration = m_useIndex && checkIndex() == kOk ? m_index.back().time : kUnknownTime;
    return kOk;
}

// A short read is an error, and so is a file that could not be opened, which is why readFileHeader
// need not test m_file itself.
OS_Status UT_MMFInputStream::readAt(uint64_t offset, std::span<uint8_t> bytes) const
{
    if (!m_file)
        return kIoError;
    const ssize_t count = pread(fileno(m_file.get()), bytes.data(), bytes.size(), static_cast<off_t>(offset));
    return count == static_cast<ssize_t>(bytes.size()) ? kOk : kIoError;
}

// Fewer than 16 bytes left is the end of the stream, but a unit whose data would run past the file
// is damage. writeIndex relies on this difference.
OS_Status UT_MMFInputStream::readUnitHeader(uint64_t offset, UnitHeader& header) const
{
    if (offset + kUnitHeaderSize > m_fileSize)
        return kEndOfStream;
    std::array<uint8_t, kUnitHeaderSize> bytes{};
    OS_TRY(readAt(offset, bytes));
    UT_BitReader in(bytes);
    // Values in braces are evaluated from left to right, so the fields are read in file order.
    header = {in.readBits(32), in.readBits(32), in.readBits(32), in.readBits(32)};
    return offset + header.totalSize() <= m_fileSize ? kOk : kIoError;
}

OS_Status UT_MMFInputStream::readFileHeader(UT_StreamInfo& info)
{
    OS_TRY(OS_getFileSize(m_fileName, m_fileSize));
    m_file = OS_openRegularFile(m_fileName);
    std::array<uint8_t, kFileHeaderSize> header{};
    OS_TRY(readAt(0, header));
    if (!UT_asText(header).starts_with(kFileMagic))
        return kIoError;
    m_code = UT_asText(header).substr(kFileMagic.size(), kCodeLength);

    UT_BitReader in(std::span<const uint8_t>(header).subspan(kFileMagic.size() + kCodeLength));
    info.timeScale = in.readBits(32);
    const uint32_t blockSize = in.readBits(32);
    // Tested before the block is allocated, so a damaged size cannot ask for more memory than the
    // file has bytes.
    if (uint64_t{kFileHeaderSize} + blockSize > m_fileSize)
        return kIoError;
    std::vector<uint8_t> block(blockSize);
    OS_TRY(readAt(kFileHeaderSize, block));
    OS_TRY(readConfiguration(block, info));

    m_position = m_firstUnit = kFileHeaderSize + blockSize;
    UnitHeader first;
    // A file without a single whole unit is refused here, even where readUnitHeader reports a
    // plain end of stream.
    if (readUnitHeader(m_firstUnit, first) != kOk)
        return kIoError;
    m_streamInfo24 = first.flags >> 8;
    return kOk;
}

OS_Status UT_MMFInputStream::readConfiguration(std::span<const uint8_t> block, UT_StreamInfo& info)
{
    UT_BitReader in(block);
    if (in.readBits(8) != kDecoderConfigTag)
        return kIoError;
    // The descriptor must fill the rest of the block exactly.
    if (const auto size = readDescriptorSize(in); !size || *size * 8 != in.getBitsLeft())
        return kIoError;

    info.objectTypeIndication = in.readBits(8);
    info.streamType = in.readBits(6);
    info.upStream = in.readBit();
    in.skipBits(1);
    info.bufferSize = in.readBits(24);
    info.maxBitrate = in.readBits(32);
    info.avgBitrate = in.readBits(32);

    std::optional<std::span<const uint8_t>> specificInfo;
    while (in.getBitsLeft() > 0) {
        const bool isSpecificInfo = in.readBits(8) == kDecoderSpecificInfoTag;
        const auto size = readDescriptorSize(in);
        if (!size || (isSpecificInfo && specificInfo))
            return kIoError;
        // All fields up to here add up to whole bytes, so the bit position divides evenly.
        // Descriptors with other tags are skipped by their size, and a second one with this tag is
        // an error.
        if (isSpecificInfo)
            specificInfo = block.subspan(in.getPosition() / 8, *size);
        in.skipBits(*size * 8);
    }
    if (specificInfo)
        m_decoderSpecificInfo.assign(specificInfo->begin(), specificInfo->end());
    // Points into the member and not into the block, which is gone when readFileHeader returns.
    info.decoderSpecificInfo = m_decoderSpecificInfo;
    return in.isAtEnd() ? kIoError : kOk;
}

// An existing index is used if it is no older than the stream and passes acceptIndex. Otherwise it
// is built, and the new file is read back through the same test.
OS_Status UT_MMFInputStream::checkIndex()
{
    const std::string indexName = m_fileName + "-idx";
    int64_t streamTime = 0;
    int64_t indexTime = 0;
    OS_TRY(OS_getFileModificationTime(m_fileName, streamTime));

    std::vector<uint8_t> bytes;
    if (OS_getFileModificationTime(indexName, indexTime) == kOk && indexTime >= streamTime) {
        OS_TRY(OS_readFile(indexName, bytes));
        if (acceptIndex(bytes))
            return kOk;
    }
    for (int build = 0; build < kMaxIndexBuilds; ++build) {
        OS_TRY(writeIndex(indexName));
        OS_TRY(OS_readFile(indexName, bytes));
        if (acceptIndex(bytes))
            return kOk;
    }
    OS_LOG_ERROR(nullptr, "Failed to generate index file for %s after 3 attempts", m_fileName.c_str());
    return kIoError;
}

bool UT_MMFInputStream::acceptIndex(std::span<const uint8_t> bytes)
{
    if (bytes.size() < kIndexMagic.size() + kIndexEntrySize || !UT_asText(bytes).starts_with(kIndexMagic)) {
        OS_LOG_WARNING(nullptr, "Bad magic number for %s, regenerating the index", m_fileName.c_str());
        return false;
    }

    std::vector<IndexEntry> index;
    for (UT_BitReader in(bytes.subspan(kIndexMagic.size())); in.getBitsLeft() >= kIndexEntrySize * 8;)
        index.push_back({in.readBits(32), in.readBits(32)});
    // The end entry must lie within the last 16 bytes of the file. For 1000 bytes, 990 is
    // accepted, while 980 and 1001 are not. The first comparison keeps the subtraction from
    // wrapping, and the size check above ensures that there is an entry.
    if (const uint32_t end = index.back().offset; end > m_fileSize || m_fileSize - end > kUnitHeaderSize) {
        OS_LOG_WARNING(nullptr, "Index file does not match mmf file, regenerating the index");
        return false;
    }
    m_index = std::move(index);
    return true;
}

// Writes offset and decoding time of each random access unit, then an end entry. Odd time stamps
// are logged but do not stop the scan.
OS_Status UT_MMFInputStream::writeIndex(const std::string& indexName) const
{
    UT_BitWriter index;
    index.writeBytes(UT_asBytes(kIndexMagic));

    int64_t lastTime = -1;
    int64_t step = 1;
    uint64_t offset = m_firstUnit;
    UnitHeader unit;
    OS_Status status = kOk;
    for (; (status = readUnitHeader(offset, unit)) == kOk; offset += unit.totalSize()) {
        if (unit.compositionTime < unit.decodingTime) {
            OS_LOG_WARNING(nullptr, "File %s is incorrect: CTS < DTS (%u < %u)", m_fileName.c_str(),
                           unit.compositionTime, unit.decodingTime);
        }
        if (unit.decodingTime <= lastTime) {
            OS_LOG_WARNING(nullptr, "File %s is incorrect: DTS <= lastDTS (%u <= %u)", m_fileName.c_str(),
                           unit.decodingTime, static_cast<uint32_t>(lastTime));
        }
        step = unit.decodingTime - lastTime;
        lastTime = unit.decodingTime;
        if (unit.isRandomAccess()) {
            index.writeBits(offset, 32);
            index.writeBits(unit.decodingTime, 32);
        }
    }
    index.writeBits(offset, 32);
    // The last unit is taken to last as long as the step before it: units at 0, 40 and 80 give an
    // end of 120.
    index.writeBits(static_cast<uint64_t>(lastTime + step), 32);

    // Removed first and created anew, so that a link or FIFO left under that name is never written through.
    std::remove(indexName.c_str());
    // Only a scan that reached the end is stored; after a damaged unit no index is left behind.
    const OS_File file = status == kEndOfStream ? OS_fopen(indexName, "wbx") : nullptr;
    // Buffered data may fail only when flushed, so the flush is part of the test.
    if (file && OS_write(file.get(), UT_asText(index.getBytes())) && std::fflush(file.get()) == 0)
        return kOk;
    std::remove(indexName.c_str());
    return kIoError;
}

OS_Status UT_MMFInputStream::nextAccessUnit(UT_StreamUnit& unit)
{
    UnitHeader header;
    OS_TRY(readUnitHeader(m_position, header));
    // The buffer only grows and is used again by the next call, which overwrites the data handed
    // out before.
    if (header.size > m_unit.size())
        m_unit.resize(header.size);
    const std::span data = std::span(m_unit).first(header.size);
    OS_TRY(readAt(m_position + kUnitHeaderSize, data));

    // Moved only after the data has been read, so a failed call leaves the stream at the same
    // unit.
    m_position += header.totalSize();
    unit = {header.compositionTime, header.decodingTime, header.isRandomAccess(), data};
    return kOk;
}

OS_Status UT_MMFInputStream::nextTimeStamp(int64_t& time)
{
    UnitHeader header;
    const OS_Status status = readUnitHeader(m_position, header);
    time = status == kOk ? header.decodingTime : kUnknownTime;
    // The end is no error here; the caller sees it as kUnknownTime.
    return status == kEndOfStream ? kOk : status;
}

OS_Status UT_MMFInputStream::seek(uint64_t time, uint64_t& actualTime)
{
    IndexEntry target{};
    OS_TRY(findEntry(time, target));
    m_position = target.offset;
    actualTime = target.time;
    return kOk;
}

OS_Status UT_MMFInputStream::findRandomAccessPoint(uint64_t time, uint64_t& foundTime) const
{
    IndexEntry target{};
    OS_TRY(findEntry(time, target));
    foundTime = target.time;
    return kOk;
}

OS_Status UT_MMFInputStream::findEntry(uint64_t time, IndexEntry& found) const
{
    // An index of one entry holds just the end mark, so the first unit at time 0 is the answer.
    // The same value is the fallback for a scan that finds nothing.
    found = m_index.size() > 1 ? findInIndex(time) : IndexEntry{m_firstUnit, 0};
    return m_index.empty() ? findByScanning(time, found) : kOk;
}

UT_MMFInputStream::IndexEntry UT_MMFInputStream::findInIndex(uint64_t time) const
{
    // Times need not ascend in a faulty file, so this is no binary search.
    const IndexEntry* best = nullptr;
    // The end entry is left out, as no unit starts there. With times 0, 80, 40, a request for 60
    // gives 40 and one for 100 gives 80. If all are later than the request, the first entry is
    // taken.
    for (const IndexEntry& entry : std::span(m_index).first(m_index.size() - 1)) {
        if (entry.time <= time && (!best || entry.time >= best->time))
            best = &entry;
    }
    return best ? *best : m_index.front();
}

// Leaves found untouched when no random access unit is early enough. It stops at the first unit
// that reaches the time, so later units are not examined.
OS_Status UT_MMFInputStream::findByScanning(uint64_t time, IndexEntry& found) const
{
    // Below any real time, so that a unit at 0 can be chosen.
    int64_t bestTime = -1;
    UnitHeader unit;
    for (uint64_t offset = m_firstUnit;; offset += unit.totalSize()) {
        if (const OS_Status status = readUnitHeader(offset, unit); status != kOk)
            return status == kEndOfStream ? kOk : status;
        if (unit.isRandomAccess() && unit.decodingTime > bestTime && unit.decodingTime <= time) {
            found = {static_cast<uint32_t>(offset), unit.decodingTime};
            bestTime = unit.decodingTime;
        }
        if (unit.decodingTime >= time)
            return kOk;
    }
}
