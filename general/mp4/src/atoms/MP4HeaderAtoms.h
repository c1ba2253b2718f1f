#pragma once

// The plain records that describe a movie, a track and a media. Fields whose names start with "qt_" come from
// QuickTime; they are only carried along.

#include "general/mp4/src/atoms/MP4AtomRecord.h"

#include <array>
#include <cstdint>

/// 1.0 in the fixed-point formats of the headers.
inline constexpr uint32_t kMP4One8_8 = 0x100;
inline constexpr uint32_t kMP4One16_16 = 0x10000;
inline constexpr uint32_t kMP4One2_30 = 0x40000000;

using MP4Matrix = std::array<uint32_t, 9>;
inline constexpr MP4Matrix kMP4UnitMatrix{kMP4One16_16, 0, 0, 0, kMP4One16_16, 0, 0, 0, kMP4One2_30};

/// A header with times, which are 64 bits wide in version 1 and 32 bits in any other.
class MP4TimedHeaderAtom : public MP4FullAtomRecord {
public:
    /// Sets both times to the present.
    void stampAsNew();

    uint64_t creationTime = 0;
    uint64_t modificationTime = 0;
    uint64_t duration = 0;

protected:
    using MP4FullAtomRecord::MP4FullAtomRecord;

    /// The four fields that movie and media headers start with.
    void codeTimes(MP4FieldCoder& io, uint32_t& timeScale);
};

class MovieHeaderAtom final : public MP4TimedHeaderAtom {
public:
    MovieHeaderAtom() : MP4TimedHeaderAtom(MP4FourCC("mvhd"), "movie header") {}

    uint32_t timeScale = 0;
    uint32_t qt_preferredRate = kMP4One16_16;
    uint32_t qt_preferredVolume = kMP4One8_8;
    std::array<uint8_t, 10> qt_reserved{};
    MP4Matrix qt_matrix = kMP4UnitMatrix;
    uint32_t qt_previewTime = 0;
    uint32_t qt_previewDuration = 0;
    uint32_t qt_posterTime = 0;
    uint32_t qt_selectionTime = 0;
    uint32_t qt_selectionDuration = 0;
    uint32_t qt_currentTime = 0;
    uint32_t nextTrackID = 0;

private:
    void codeFields(MP4FieldCoder& io) override;
};

class TrackHeaderAtom final : public MP4TimedHeaderAtom {
public:
    static constexpr uint32_t kEnabledFlag = 1;

    TrackHeaderAtom() : MP4TimedHeaderAtom(MP4FourCC("tkhd"), "track header") {}

    uint32_t trackID = 0;
    uint32_t qt_reserved1 = 0;
    std::array<uint8_t, 8> qt_reserved2{};
    uint32_t qt_layer = 0;
    uint32_t qt_alternateGroup = 0;
    uint32_t qt_volume = 0;
    uint32_t qt_reserved3 = 0;
    MP4Matrix qt_matrix = kMP4UnitMatrix;
    uint32_t qt_trackWidth = 0;
    uint32_t qt_trackHeight = 0;

private:
    void codeFields(MP4FieldCoder& io) override;
    void codeTime(MP4FieldCoder& io, uint64_t& time, const char* name) const;
};

class MediaHeaderAtom final : public MP4TimedHeaderAtom {
public:
    MediaHeaderAtom() : MP4TimedHeaderAtom(MP4FourCC("mdhd"), "media header") {}

    [[nodiscard]] MP4Language language() const;
    void setLanguage(MP4Language language);

    uint32_t timeScale = 0;
    uint32_t packedLanguage = 0;
    uint32_t qt_quality = 0;

private:
    void codeFields(MP4FieldCoder& io) override;
};

/// Says what kind of stream a media carries.
class HandlerAtom final : public MP4FullAtomRecord {
public:
    HandlerAtom() : MP4FullAtomRecord(MP4FourCC("hdlr"), "handler reference") {}

    uint32_t qt_componentType = 0;
    uint32_t handlerType = 0;
    uint32_t qt_componentManufacturer = 0;
    uint32_t qt_componentFlags = 0;
    uint32_t qt_componentFlagsMask = 0;
    MP4Handle name; ///< As in the file, with its zero byte if it has one.

private:
    void codeFields(MP4FieldCoder& io) override;
    void readBody(MP4BodyReader& in) override;
};

/// The headers of which a media information atom may hold only one.
class MediaInformationHeaderAtom : public MP4FullAtomRecord {
protected:
    using MP4FullAtomRecord::MP4FullAtomRecord;
};

class VideoMediaHeaderAtom final : public MediaInformationHeaderAtom {
public:
    VideoMediaHeaderAtom() : MediaInformationHeaderAtom(MP4FourCC("vmhd"), "video media header") {}

    uint64_t reserved = 0;

private:
    void readBody(MP4BodyReader& in) override;
    void writeBody(MP4OutputStream& out) override { out.writeNumber(sizeof reserved, reserved); }
};

class SoundMediaHeaderAtom final : public MediaInformationHeaderAtom {
public:
    SoundMediaHeaderAtom() : MediaInformationHeaderAtom(MP4FourCC("smhd"), "sound media header") {}

    uint32_t reserved = 0;

private:
    void codeFields(MP4FieldCoder& io) override { io.field32(reserved, "reserved"); }
};

class HintMediaHeaderAtom final : public MediaInformationHeaderAtom {
public:
    HintMediaHeaderAtom() : MediaInformationHeaderAtom(MP4FourCC("hmhd"), "hint media header") {}

    uint32_t maxPDUSize = 0;
    uint32_t avgPDUSize = 0;
    uint32_t maxBitrate = 0;
    uint32_t avgBitrate = 0;
    uint32_t slidingAverageBitrate = 0;

private:
    void codeFields(MP4FieldCoder& io) override;
};

class MPEGMediaHeaderAtom final : public MediaInformationHeaderAtom {
public:
    MPEGMediaHeaderAtom() : MediaInformationHeaderAtom(MP4FourCC("nmhd"), "mpeg media header") {}
};

// Early files have these three where later ones have 'nmhd'.

class ObjectDescriptorMediaHeader final : public MP4FullAtomRecord {
public:
    ObjectDescriptorMediaHeader() : MP4FullAtomRecord(MP4FourCC("odhd"), "object descriptor media header") {}
};

class ClockReferenceMediaHeader final : public MP4FullAtomRecord {
public:
    ClockReferenceMediaHeader() : MP4FullAtomRecord(MP4FourCC("crhd"), "clock reference media header") {}
};

class SceneDescriptionMediaHeader final : public MP4FullAtomRecord {
public:
    SceneDescriptionMediaHeader() : MP4FullAtomRecord(MP4FourCC("sdhd"), "scene description media header") {}
};
