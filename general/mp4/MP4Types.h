#pragma once

// The plain values that cross the interface of the ISO media file library (MP4Movies.h).

#include "general/mp4/MP4Handle.h"
#include "general/util/UT_SLConfig.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

using MP4Bytes = std::span<const uint8_t>;
using MP4Words = std::span<const uint32_t>;

/// The extended type of a 'uuid' atom.
using MP4UUID = std::array<uint8_t, 16>;

/// Three lower-case letters of ISO 639-2/T.
using MP4Language = std::array<char, 3>;

/// Fills `buffer` from `offset` of a source; false when it cannot. It is never asked for bytes past the
/// source's size.
using MP4ReadCallback = std::function<bool(uint32_t offset, std::span<uint8_t> buffer)>;

/// A four-character code as the file stores it: the first character is the top byte.
constexpr uint32_t MP4FourCC(const char (&code)[5])
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 8 | static_cast<uint8_t>(code[i]);
    return value;
}

inline constexpr uint32_t kMP4ObjectDescriptorHandler = MP4FourCC("odsm");
inline constexpr uint32_t kMP4ClockReferenceHandler = MP4FourCC("crsm");
inline constexpr uint32_t kMP4SceneDescriptionHandler = MP4FourCC("sdsm");
inline constexpr uint32_t kMP4VisualHandler = MP4FourCC("vide");
inline constexpr uint32_t kMP4AudioHandler = MP4FourCC("soun");
inline constexpr uint32_t kMP4HintHandler = MP4FourCC("hint");

inline constexpr uint32_t kMP4DependenceReference = MP4FourCC("dpnd");
inline constexpr uint32_t kMP4SyncReference = MP4FourCC("sync");
inline constexpr uint32_t kMP4HintReference = MP4FourCC("hint");
inline constexpr uint32_t kMP4ObjectDescriptorReference = MP4FourCC("mpod");

/// Stands for "no such time" in a 64-bit time.
inline constexpr uint64_t kMP4NoTime = ~uint64_t{0};

enum class MP4OpenMode {
    kQuiet,
    kDump, ///< Print every atom and field to standard output as it is read.
};

/// Decides the defaults of a new track's header and the kind of its sample entries.
enum class MP4TrackKind { kOther = 0, kVisual = 2, kAudio = 4 };

enum class MP4Direction { kForward, kBackward };

/// Flags of MP4GetMediaNextInterestingTime.
inline constexpr uint32_t kMP4SearchSyncSamples = 0x08;
inline constexpr uint32_t kMP4SearchIncludesStart = 0x10; ///< A sample that begins at the search time counts.

/// Flags of a sample or access unit.
inline constexpr uint32_t kMP4SampleNotSync = 1;
inline constexpr uint32_t kMP4SampleHasCompositionOffset = 2;

/// The profile-and-level indications of an initial object descriptor; 0xFF means that none is required.
struct MP4ProfileLevels {
    uint8_t objectDescriptor = 0;
    uint8_t scene = 0;
    uint8_t audio = 0;
    uint8_t visual = 0;
    uint8_t graphics = 0;

    bool operator==(const MP4ProfileLevels&) const = default;
};

struct MP4DecoderType {
    uint32_t objectTypeIndication = 0;
    uint32_t streamType = 0;
    uint32_t bufferSizeDB = 0;
};

/// The fields of a DecoderConfigDescriptor (ISO/IEC 14496-1).
struct MP4DecoderInformation {
    uint32_t objectTypeIndication = 0;
    uint32_t streamType = 0;
    uint32_t bufferSizeDB = 0;
    uint32_t upstream = 0; ///< The flag in its place in the byte: 2 for an upstream stream, else 0.
    uint32_t maxBitrate = 0;
    uint32_t avgBitrate = 0;
};

/// The fields of an SLConfigDescriptor (ISO/IEC 14496-1), as the object-descriptor decoder has them too.
using MP4SLConfigSettings = UT_SLConfig;

/// What a caller wants changed in the full ES descriptor of one track; an absent value keeps the file's.
struct MP4ESDescriptorOptions {
    uint32_t trackID = 0;
    std::optional<MP4SLConfigSettings> slConfig = {};
    std::optional<uint32_t> maxBitrate = {};
    std::optional<uint32_t> bufferSizeDB = {};
    std::optional<uint32_t> OCRESID = {}; ///< `trackID` itself stands for none.
    std::optional<MP4Handle> URL = {};
};

/// Samples to append to a media as one chunk. The spans need only last for the call.
struct MP4SampleBatch {
    uint32_t sampleCount = 0;
    /// One duration for all, one for each sample, or the time-stamp form {0, decoding time, duration}, which
    /// also corrects the duration of the sample before; there a duration of 0 repeats that corrected one.
    MP4Words durations = {};
    /// One size for all, or one for each sample.
    MP4Words sizes = {};
    /// From MP4NewSampleDescription; empty keeps the description of the batch before.
    MP4Bytes sampleEntry = {};
    /// Composition time minus decoding time: one for all, or one for each sample.
    std::optional<MP4Words> decodingOffsets = {};
    /// The batch's sync samples, counted from 1; an empty list means none. Absent leaves the sync table
    /// alone.
    std::optional<MP4Words> syncSamples = {};
};

/// The times of one sample, in the media time scale.
struct MP4SampleTimes {
    uint64_t decodingTime = 0;
    int32_t compositionOffset = 0;
    uint32_t duration = 0;

    [[nodiscard]] uint64_t compositionTime() const
    {
        return decodingTime + static_cast<uint64_t>(int64_t{compositionOffset});
    }
};

struct MP4Sample : MP4SampleTimes {
    uint32_t size = 0;
    uint32_t flags = 0;
    uint32_t descriptionIndex = 0;
};

/// A sample as a track reader delivers it. Times are on the track's timeline, in the media time scale, as
/// ISO/IEC 14496-12 places them: the time in the media, less the media time at which its edit starts, plus
/// the start of that edit on the track. Decoding times also move back by the largest negative composition
/// offset, so that no sample is shown before it is decoded. Times are modulo 2^32, except that a sample
/// which is decoded before its edit starts, and so never shown, may have a negative time.
struct MP4AccessUnit {
    uint32_t size = 0;
    uint32_t flags = 0;
    int64_t CTS = 0;
    int64_t DTS = 0;
    uint32_t duration = 0;

    [[nodiscard]] bool isRandomAccessPoint() const { return (flags & kMP4SampleNotSync) == 0; }
};

/// One entry of a media's data reference table. The texts are as stored, with their zero byte if they have
/// one.
struct MP4DataReference {
    uint32_t type = 0;  ///< 'url ' or 'urn '.
    uint32_t flags = 0; ///< 1: the data is in the movie's own file.
    MP4Handle location;
    MP4Handle name; ///< Of a 'urn ' entry only.
};
