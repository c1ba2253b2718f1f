#include "player/dmif/local/DL_MP4SceneSynthesis.h"

#include "general/os/OS_Debug.h"
#include "player/dmif/DL_VideoSize.h"
#include "player/dmif/local/DL_DescriptorWriter.h"
#include "player/dmif/local/DL_MP4Status.h"
#include "player/dmif/local/DL_MP4TrackBuilder.h"

#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace {

constexpr uint8_t kNoProfileRequired = 0xFF;
constexpr uint32_t kSceneTrackID = 240;
constexpr uint32_t kODTrackID = 241;
constexpr uint32_t kBufferSize = 1000;
constexpr uint16_t kVideoOD = 3;
constexpr uint16_t kAudioOD = 4;
constexpr uint8_t kESIDRefTag = 0x0F; ///< Of ISO/IEC 14496-14: an index into the 'mpod' reference.

/// OrderedGroup { children [
///     Shape { appearance Appearance { texture MovieTexture { url "od:3" } } geometry Bitmap {} }
///     Sound2D { source AudioClip { url "od:4" } } ] }
constexpr std::array<uint8_t, 15> kScene = {0xC0, 0x11, 0xA4, 0xCD, 0x54, 0x11, 0x40, 0x3D,
                                            0x04, 0x94, 0x08, 0x85, 0x50, 0x13, 0xC0};
/// OrderedGroup { children [ Sound2D { source AudioClip { url "od:4" } } ] }: the same without the Shape,
/// for a movie that has no video, whose MovieTexture would name an object that is not there.
constexpr std::array<uint8_t, 8> kSoundScene = {0xC0, 0x11, 0xA5, 0x02, 0x21, 0x54, 0x04, 0xF0};
/// OrderedGroup { children [ Shape { ... MovieTexture { url "od:3" } ... } ] }: the same without the Sound2D,
/// for a movie that has no sound, whose AudioClip would name an object that is not there.
constexpr std::array<uint8_t, 10> kVideoScene = {0xC0, 0x11, 0xA4, 0xCD, 0x54, 0x11, 0x40, 0x3D, 0x04, 0xC0};

/// The size of a scene whose video states none.
constexpr uint32_t kFallbackWidth = 352;
constexpr uint32_t kFallbackHeight = 288;
/// The scene configuration has 16 bits for each side, and the decoders take no larger picture than this.
constexpr uint32_t kLargestSide = 0xFFFF;
constexpr uint64_t kLargestPicture = uint64_t{8192} * 8192;

/// What the movie's enabled tracks offer the scene.
struct Survey {
    std::optional<uint32_t> videoTrack;
    std::optional<uint32_t> audioTrack;
    bool hasSceneTrack = false;
    uint32_t width = kFallbackWidth;
    uint32_t height = kFallbackHeight;
};

/// One object descriptor of the scene, and the track behind it.
struct Medium {
    uint16_t objectDescriptorID;
    uint32_t trackID;
};

/// Takes the track when it is the first of its kind.
bool choose(std::optional<uint32_t>& chosen, uint32_t trackID, const char* kind)
{
    if (chosen) {
        OS_LOG_WARNING(nullptr, "There are two %s tracks, using %u, ignoring %u", kind, *chosen, trackID);
        return false;
    }
    chosen = trackID;
    return true;
}

/// A still-picture stream states its size in the header of each picture, not in its decoder specific info.
std::optional<DL_VideoSize> detectFirstPictureSize(MP4Media& media)
{
    MP4Handle picture;
    MP4Sample sample;
    if (MP4GetIndMediaSample(media, 1, &picture, sample) != MP4Status::kOk)
        return std::nullopt;
    return DL_DetectPictureSize(picture);
}

/// The scene is as large as the pictures of its video: MPEG-4 video says so in its decoder specific info,
/// JPEG and JPEG 2000 in their first picture.
void detectSize(MP4Media& media, std::span<const uint8_t> decoderSpecificInfo, Survey& survey)
{
    std::optional<DL_VideoSize> size = DL_DetectVideoSize(decoderSpecificInfo);
    if (!size)
        size = detectFirstPictureSize(media);
    if (!size || size->width > kLargestSide || size->height > kLargestSide
        || uint64_t{size->width} * size->height > kLargestPicture) {
        OS_LOG_WARNING(nullptr, "Cannot automatically detect the width and height from DSI, using %d by %d",
                       static_cast<int>(survey.width), static_cast<int>(survey.height));
        return;
    }
    survey.width = size->width;
    survey.height = size->height;
}

OS_Status surveyTrack(MP4Track& track, Survey& survey)
{
    bool enabled = false;
    DL_TRY_MP4(MP4GetTrackEnabled(track, enabled));
    if (!enabled)
        return kOk;

    uint32_t trackID = 0;
    MP4Media* media = nullptr;
    MP4DecoderInformation decoder;
    MP4Handle decoderSpecificInfo;
    DL_TRY_MP4(MP4GetTrackID(track, trackID));
    DL_TRY_MP4(MP4GetTrackMedia(track, media));
    DL_TRY_MP4(MP4GetMediaDecoderInformation(*media, 1, decoder, &decoderSpecificInfo));

    switch (static_cast<OD_StreamType>(decoder.streamType)) {
    case OD_StreamType::kVisual:
        if (choose(survey.videoTrack, trackID, "visual"))
            detectSize(*media, decoderSpecificInfo, survey);
        break;
    case OD_StreamType::kAudio: choose(survey.audioTrack, trackID, "audio"); break;
    case OD_StreamType::kSceneDescription: survey.hasSceneTrack = true; break;
    default: break;
    }
    return kOk;
}

OS_Status surveyMovie(MP4Movie& movie, Survey& survey)
{
    for (uint32_t index = 1; index <= MP4GetMovieTrackCount(movie) && !survey.hasSceneTrack; ++index) {
        MP4Track* track = nullptr;
        DL_TRY_MP4(MP4GetMovieIndTrack(movie, index, track));
        OS_TRY(surveyTrack(*track, survey));
    }
    return kOk;
}

/// An ObjectDescriptorUpdate in the form that files store: each stream is named by its place in the list.
std::vector<uint8_t> makeODUpdate(std::span<const Medium> media)
{
    DL_DescriptorWriter descriptors;
    for (uint8_t index = 1; const Medium& medium : media) {
        DL_DescriptorWriter body;
        body.writeBits(medium.objectDescriptorID, 10);
        body.writeBits(0b011111, 6); // URL_Flag, reserved
        body.writeElement(kESIDRefTag, 1, std::array<uint8_t, 2>{0, index++});
        descriptors.writeElement(OD_DescriptorTag::kObjectDescriptor, 1, body.getBytes());
    }
    DL_DescriptorWriter command;
    command.writeElement(OD_CommandTag::kODUpdate, 1, descriptors.getBytes());
    return command.getBytes();
}

std::vector<uint8_t> makeBIFSConfig(uint32_t width, uint32_t height)
{
    UT_BitWriter config;
    config.writeBits(10, 5); // nodeIDbits
    config.writeBits(10, 5); // routeIDbits
    config.writeBit(true);   // isCommandStream
    config.writeBit(true);   // pixelMetric
    config.writeBit(true);   // hasSize
    config.writeBits(width, 16);
    config.writeBits(height, 16);
    return config.getBytes();
}

/// A track of the initial object descriptor whose one access unit lasts for the whole movie.
OS_Status addTrack(MP4Movie& movie, DL_MP4TrackBuilder::Placement placement, OD_StreamType streamType,
                   OD_ObjectType objectType, MP4Bytes decoderSpecificInfo, MP4Bytes unit)
{
    UT_StreamInfo stream = {.objectTypeIndication = static_cast<uint32_t>(objectType),
                            .streamType = static_cast<uint32_t>(streamType),
                            .bufferSize = kBufferSize,
                            .decoderSpecificInfo = decoderSpecificInfo};
    uint64_t duration = 0;
    if (MP4MovieCountsNoTicks(movie)) {
        // The movie's clock counts in seconds, which would keep the scene on for most of a second past the
        // last sample: the track keeps time of its own.
        constexpr uint32_t kMilliseconds = 1000;
        stream.timeScale = kMilliseconds;
        duration = static_cast<uint64_t>(std::ceil(MP4GetMovieMediaEnd(movie) * kMilliseconds));
    } else {
        DL_TRY_MP4(MP4GetMovieTimeScale(movie, stream.timeScale));
        DL_TRY_MP4(MP4GetMovieDurationInFile(movie, duration));
    }
    placement.duration = static_cast<uint32_t>(duration);
    placement.includeInIOD = true;

    DL_MP4TrackBuilder builder(movie, placement);
    OS_TRY(builder.createTrack(stream));
    OS_TRY(builder.addAccessUnit({.randomAccess = true, .data = unit}));
    return builder.finish();
}

OS_Status addTracks(MP4Movie& movie, const Survey& survey)
{
    std::vector<Medium> media;
    if (survey.videoTrack)
        media.push_back({kVideoOD, *survey.videoTrack});
    if (survey.audioTrack)
        media.push_back({kAudioOD, *survey.audioTrack});

    DL_TRY_MP4(MP4ClearMovieIOD(movie));
    OS_TRY(addTrack(movie, {.trackID = kODTrackID}, OD_StreamType::kObjectDescriptor,
                    OD_ObjectType::kUnspecified, {}, makeODUpdate(media)));
    OS_TRY(addTrack(movie, {.trackID = kSceneTrackID, .dependsOnTrack = kODTrackID, .syncTrack = kODTrackID},
                    OD_StreamType::kSceneDescription, OD_ObjectType::kSystems,
                    makeBIFSConfig(survey.width, survey.height),
                    !survey.videoTrack   ? MP4Bytes(kSoundScene)
                    : !survey.audioTrack ? MP4Bytes(kVideoScene)
                                         : MP4Bytes(kScene)));

    MP4Track* odTrack = nullptr;
    DL_TRY_MP4(MP4GetMovieTrack(movie, kODTrackID, odTrack));
    for (const Medium& medium : media)
        DL_TRY_MP4(MP4AddTrackReference(*odTrack, medium.trackID, kMP4ObjectDescriptorReference));
    return kOk;
}

} // namespace

OS_Status DL_SynthesizeScene(MP4Movie& movie)
{
    MP4ProfileLevels levels;
    DL_TRY_MP4(MP4GetMovieProfileAndLevels(movie, levels));
    if (levels.scene != kNoProfileRequired)
        return kOk;
    // 0xFF is "no capability required" (ISO/IEC 14496-1), as every file that names no scene has it: a trace,
    // not a warning.
    OS_LOG_TRACE(nullptr, "Movie has sceneProfile=0xFF, attempting to automatically add BIFS & OD track...");

    Survey survey;
    OS_TRY(surveyMovie(movie, survey));
    if (survey.hasSceneTrack) {
        OS_LOG_TRACE(nullptr, "Bailing from BIFS/OD track creation because a BIFS track was found "
                              "(even though sceneProfile=0xFF!!!)");
        return kOk;
    }
    if (!survey.videoTrack && !survey.audioTrack) {
        OS_LOG_WARNING(nullptr, "Cannot auto-create BIFS/OD tracks because there are no audio/video tracks");
        return kOk;
    }
    return addTracks(movie, survey);
}
