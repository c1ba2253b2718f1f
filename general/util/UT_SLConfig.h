#pragma once

#include <cstdint>
#include <functional>
#include <optional>

class UT_BitReader;

/// The layout of a stream's SL packet headers: the fields of an SLConfigDescriptor (ISO/IEC 14496-1), kept
/// alike by whoever reads one, from an MP4 file's ES descriptor or from an object-descriptor stream. Fields
/// keep the names that the standard gives them.
///
/// The lengths are bit counts as the sender wrote them; whoever reads a header must bound them.
struct UT_SLConfig {
    /// The value that ISO/IEC 14496-14 prescribes inside a file.
    static constexpr uint32_t kPredefinedForFiles = 2;

    uint32_t predefined = 0; ///< 8 bits used; 0 for a layout of its own.

    bool useAccessUnitStartFlag = false;
    bool useAccessUnitEndFlag = false;
    bool useRandomAccessPointFlag = false;
    bool hasRandomAccessUnitsOnlyFlag = false;
    bool usePaddingFlag = false;
    bool useTimeStampsFlag = false;
    bool useIdleFlag = false;
    bool durationFlag = false;

    uint32_t timeStampResolution = 0;
    uint32_t OCRResolution = 0;
    uint32_t timeStampLength = 0;
    uint32_t OCRLength = 0;
    uint32_t AU_Length = 0;
    uint32_t instantBitrateLength = 0;
    uint32_t degradationPriorityLength = 0;
    uint32_t AU_seqNumLength = 0;
    uint32_t packetSeqNumLength = 0;

    // Present with durationFlag.
    uint32_t timeScale = 0;
    uint32_t accessUnitDuration = 0;
    uint32_t compositionUnitDuration = 0;

    // Present without useTimeStampsFlag.
    uint64_t startDecodingTimeStamp = 0;
    uint64_t startCompositionTimeStamp = 0;

    /// Replaces the flags, resolutions and lengths by those that a non-zero `predefined` stands for, as
    /// ISO/IEC 14496-1 gives them: 1 the null SL packet header, 2 the one of MP4 files, and 3 and 4 a header
    /// with only its end flag. The durations and start time stamps stay. False for a value without a layout.
    [[nodiscard]] bool applyPredefined();

    bool operator==(const UT_SLConfig&) const = default;
};

/// Why the body of an SLConfigDescriptor could not be read.
enum class UT_SLConfigFault {
    kNone,
    kUnknownPredefined, ///< A `predefined` value without a layout.
    kTimeStampTooLong,  ///< Start time stamps of more than 64 bits.
    kShort,             ///< The fields run past the end of the body.
};

/// Sees each field as it is read, under the standard's name; bits are those of the field as written.
using UT_SLConfigNote = std::function<void(const char* name, uint64_t value)>;

/// Reads the body of an SLConfigDescriptor (ISO/IEC 14496-1 10.2.3) from the next `bodyBits` bits of
/// `reader`: `predefined`, the layout it stands for or the one that follows it, the durations, the start time
/// stamps and, from an SLConfig written before the first corrigendum, the stream whose clock this one follows
/// (`clockStream`). Each field goes through `reader`'s trace and to `note`. Bits after these are left unread.
[[nodiscard]] UT_SLConfigFault UT_readSLConfig(UT_BitReader& reader, uint64_t bodyBits, UT_SLConfig& config,
                                               std::optional<uint16_t>& clockStream,
                                               const UT_SLConfigNote& note = {});
