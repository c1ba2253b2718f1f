/*
 * Finds picture dimensions by parsing just enough of a header, without decoding a picture. One
 * path searches decoder specific info for an MPEG-4 video object layer and reads its bit fields in
 * order; the other takes a still picture and tells JP2 files, bare JPEG 2000 codestreams and JPEG
 * apart by their first bytes. Both yield an empty optional when the header is unsupported or cut
 * short. The overloads at the end put the first path to work for a channel and leave the caller's
 * width and height alone on failure.
 */
#include "player/dmif/DL_VideoSize.h"

#include "general/os/OS_Debug.h"
#include "general/util/UT_BitReader.h"
#include "general/util/UT_Numbers.h"
#include "player/dmif/DL_Channel.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

constexpr size_t kStartCodeSize = 4;
constexpr uint32_t kLayerStartCode = 0x00000120; ///< The low four bits number the layer.
constexpr uint32_t kRefusedObjectType = 10;
constexpr uint32_t kExtendedAspectRatio = 15;
constexpr uint32_t kRectangularShape = 0;
constexpr uint32_t kVBVParameterBits = 79;

/// The bytes after the first video_object_layer_start_code.
std::optional<std::span<const uint8_t>> findLayerHeader(std::span<const uint8_t> bytes)
{
    // Moves on one byte at a time, since other headers of any length may precede the layer. The
    // mask drops the layer number: 0x00000122 becomes 0x00000120 and matches.
    for (; bytes.size() >= kStartCodeSize; bytes = bytes.subspan(1)) {
        if ((UT_loadBigEndian<uint32_t>(bytes) & ~0xFU) == kLayerStartCode)
            return bytes.subspan(kStartCodeSize);
    }
    return std::nullopt;
}

// Steps over the single marker bit that precedes the field, then reads the field itself.
uint32_t readAfterMarker(UT_BitReader& in, uint32_t bits)
{
    in.skipBits(1);
    return in.readBits(bits);
}

// JPEG markers (ISO/IEC 10918-1, table B.1).
constexpr uint32_t kMarkerPrefix = 0xFF;
constexpr uint32_t kStartOfImage = 0xFFD8;
constexpr uint32_t kStartOfScan = 0xDA;
constexpr uint32_t kEndOfImage = 0xD9;
constexpr uint32_t kArithmeticTemporary = 0x01;
constexpr uint32_t kFirstRestart = 0xD0;
constexpr uint32_t kLastRestart = 0xD7;
constexpr uint32_t kFirstFrameHeader = 0xC0;
constexpr uint32_t kLastFrameHeader = 0xCF;
constexpr uint32_t kHuffmanTables = 0xC4;
constexpr uint32_t kReservedExtension = 0xC8;
constexpr uint32_t kArithmeticConditioning = 0xCC;
constexpr uint32_t kSegmentLengthBytes = 2;

// JPEG 2000 markers and boxes (ISO/IEC 15444-1, A.4 and I.4).
constexpr uint32_t kStartOfCodestream = 0xFF4F;
constexpr uint32_t kImageAndTileSize = 0xFF51;
constexpr std::array<uint8_t, 12> kJP2Signature = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
constexpr uint32_t kCodestreamBox = 0x6A703263; // 'jp2c'
constexpr size_t kBoxHeaderSize = 8;
constexpr size_t kLargeBoxHeaderSize = 16;
constexpr uint64_t kLargeBoxLength = 1;
constexpr uint64_t kBoxToTheEnd = 0;

// The frame headers share the range 0xC0 to 0xCF with three other markers, which must be left out:
// 0xC2 is a frame header, 0xC4 holds Huffman tables.
bool isFrameHeader(uint32_t marker)
{
    return marker >= kFirstFrameHeader && marker <= kLastFrameHeader && marker != kHuffmanTables
           && marker != kReservedExtension && marker != kArithmeticConditioning;
}

/// Walks the segments up to the scan, before which the frame header stands.
std::optional<DL_VideoSize> readJPEGSize(UT_BitReader& in)
{
    if (in.readBits(16) != kStartOfImage)
        return std::nullopt;
    // Each turn expects to stand on a marker; any other byte means that the segment structure is
    // broken, and the search ends.
    while (in.readBits(8) == kMarkerPrefix) {
        uint32_t marker = in.readBits(8);
        while (marker == kMarkerPrefix && !in.isAtEnd()) // fill bytes
            marker = in.readBits(8);
        // These markers stand alone, with no length field after them, so reading one would swallow
        // the next marker.
        if (marker == kArithmeticTemporary || (marker >= kFirstRestart && marker <= kLastRestart))
            continue;
        if (marker == kStartOfScan || marker == kEndOfImage || in.isAtEnd())
            return std::nullopt;

        const uint32_t length = in.readBits(16);
        if (isFrameHeader(marker)) {
            in.skipBits(8); // sample precision
            DL_VideoSize size;
            // JPEG stores the height before the width.
            size.height = in.readBits(16);
            size.width = in.readBits(16);
            // A height of 0 is given later, after the first scan.
            if (in.isAtEnd() || size.width == 0 || size.height == 0)
                return std::nullopt;
            return size;
        }
        // The length counts its own two bytes, so a smaller value is invalid and would wrap around
        // in the subtraction below. A length of 16 leaves 14 bytes to skip.
        if (length < kSegmentLengthBytes)
            return std::nullopt;
        in.skipBits(8 * uint64_t{length - kSegmentLengthBytes});
    }
    return std::nullopt;
}

std::optional<DL_VideoSize> readCodestreamSize(UT_BitReader& in)
{
    // The size segment must follow the start marker directly, so no search is needed.
    if (in.readBits(16) != kStartOfCodestream || in.readBits(16) != kImageAndTileSize)
        return std::nullopt;
    in.skipBits(16 + 16); // Lsiz, Rsiz
    const uint32_t right = in.readBits(32);
    const uint32_t bottom = in.readBits(32);
    const uint32_t left = in.readBits(32);
    const uint32_t top = in.readBits(32);
    // Rejecting an empty or inverted area also keeps the unsigned subtractions from wrapping. With
    // right at 1000 and left at 40, the width is 960.
    if (in.isAtEnd() || left >= right || top >= bottom)
        return std::nullopt;
    DL_VideoSize size;
    size.width = right - left;
    size.height = bottom - top;
    return size;
}

/// The contents of the contiguous codestream box of a JP2 file, which may run to the end of the bytes.
std::optional<std::span<const uint8_t>> findCodestream(std::span<const uint8_t> file)
{
    while (file.size() >= kBoxHeaderSize) {
        uint64_t length = UT_loadBigEndian<uint32_t>(file);
        const uint32_t type = UT_loadBigEndian<uint32_t>(file.subspan(4));
        size_t header = kBoxHeaderSize;
        // A 32-bit length of 1 says that the real length follows as 64 bits, which makes the
        // header 16 bytes long; 0 says that the box is the last one.
        if (length == kLargeBoxLength) {
            if (file.size() < kLargeBoxHeaderSize)
                return std::nullopt;
            length = UT_loadBigEndian<uint64_t>(file.subspan(kBoxHeaderSize));
            header = kLargeBoxHeaderSize;
        } else if (length == kBoxToTheEnd) {
            length = file.size();
        }
        // Tested before the length is checked, so a codestream whose box is cut short is still
        // found. The result runs to the end of the file, not of the box.
        if (type == kCodestreamBox)
            return file.subspan(header);
        // The length includes the header. A smaller one would land the next step inside this
        // header, or not advance at all, and a larger one than the bytes left would put subspan
        // out of range.
        if (length < header || length > file.size())
            return std::nullopt;
        file = file.subspan(static_cast<size_t>(length));
    }
    return std::nullopt;
}

} // namespace

std::optional<DL_VideoSize> DL_DetectVideoSize(std::span<const uint8_t> bytes)
{
    const auto header = findLayerHeader(bytes);
    if (!header)
        return std::nullopt;

    // The fields have no byte alignment, and several exist only when a flag before them is set, so
    // each must be read or skipped exactly for the width to be found at the right bit.
    UT_BitReader in(*header);
    in.skipBits(1); // random_accessible_vol
    if (in.readBits(8) == kRefusedObjectType)
        return std::nullopt;
    if (in.readBit())       // is_object_layer_identifier
        in.skipBits(4 + 3); // verid, priority
    if (in.readBits(4) == kExtendedAspectRatio)
        in.skipBits(8 + 8);
    if (in.readBit()) {     // vol_control_parameters
        in.skipBits(2 + 1); // chroma_format, low_delay
        if (in.readBit())
            in.skipBits(kVBVParameterBits);
    }
    if (in.readBits(2) != kRectangularShape)
        return std::nullopt;

    DL_VideoSize size;
    size.timeIncrementResolution = readAfterMarker(in, 16);
    if (readAfterMarker(in, 1)) { // fixed_vop_rate
        // The increment takes as many bits as its largest value needs, and at least one. A
        // resolution of 30 gives 29, hence 5 bits; a resolution of 1 gives 0, which still takes 1
        // bit.
        const auto largestIncrement = static_cast<uint16_t>(size.timeIncrementResolution - 1);
        in.skipBits(std::max<uint64_t>(std::bit_width(largestIncrement), 1));
    }
    size.width = readAfterMarker(in, 13);
    size.height = readAfterMarker(in, 13);
    if (in.isAtEnd())
        return std::nullopt;
    return size;
}

std::optional<DL_VideoSize> DL_DetectPictureSize(std::span<const uint8_t> picture)
{
    // The signature is itself a box with a length of 12, so findCodestream can start at the first
    // byte and step over it.
    if (picture.size() >= kJP2Signature.size()
        && std::ranges::equal(picture.first(kJP2Signature.size()), kJP2Signature)) {
        const auto codestream = findCodestream(picture);
        if (!codestream)
            return std::nullopt;
        picture = *codestream;
    }
    UT_BitReader in(picture);
    // This only peeks at the marker; the reader still stands at the start, and readCodestreamSize
    // reads the marker again.
    if (picture.size() >= 2 && UT_loadBigEndian<uint16_t>(picture) == kStartOfCodestream)
        return readCodestreamSize(in);
    return readJPEGSize(in);
}

bool DL_DetectVideoSize(std::span<const uint8_t> decoderSpecificInfo, uint32_t& width, uint32_t& height)
{
    const auto size = DL_DetectVideoSize(decoderSpecificInfo);
    if (!size) {
        OS_LOG_WARNING(nullptr, "Cannot automatically detect the width and height from DSI, using %d by %d",
                       static_cast<int>(width), static_cast<int>(height));
        return false;
    }
    width = size->width;
    height = size->height;
    return true;
}

bool DL_DetectVideoSize(const DL_Channel& channel, uint32_t& width, uint32_t& height)
{
    const auto info = channel.getDecoderSpecificInfo();
    // The stream type and the presence of info are tested first, so a channel that is not visual
    // or has no info does not cause the warning.
    return channel.getStreamType() == OD_StreamType::kVisual && !info.empty()
           && DL_DetectVideoSize(info, width, height);
}
