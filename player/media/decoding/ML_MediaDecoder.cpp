/*
 * Picks the decoder for an elementary stream from its stream type, its object type and, for MPEG-4
 * visual streams, the type in its configuration. Object descriptor and clock reference streams get
 * decoders of the player's own; the others are matched to an entry in a fixed set of plug-ins,
 * which is wrapped in an ML_DynamicDecoder. No library is loaded here, so a missing one shows only
 * when the decoder is opened.
 */
#include "player/media/decoding/ML_MediaDecoder.h"

#include "general/os/OS_Debug.h"
#include "player/media/decoding/ML_DecoderSpecificInfo.h"
#include "player/media/decoding/ML_DynamicDecoder.h"
#include "player/media/decoding/ML_NullDecoder.h"
#include "player/media/decoding/ML_ODDecoder.h"
#include "player/media/decoding/ML_ThreadedDecoder.h"

namespace {

struct Plugin {
    const char* library;
    const char* entryPoint;
    // Decides whether create may move the decoding to the background thread.
    bool isStillImage = false;
};

constexpr Plugin kTextScene{ML_kTextSceneLibrary, "ML_WRLDecoder_Setup"};
constexpr Plugin kBinaryScene{ML_kBinarySceneLibrary, "ML_BIFSDecoder_Setup"};
constexpr Plugin kVideo{"lmsmp4video", "ML_MPEG4VideoDecoder_Setup"};
constexpr Plugin kStillTexture{"lmsmp4vtc", "ML_VTCDecoder_Setup", true};
constexpr Plugin kJPEG{"vedev4ever", "ML_JPEGDecoder_Setup", true};
constexpr Plugin kJPEG2000{"lmsmp4j2k", "ML_J2KDecoder_Setup", true};
constexpr Plugin kAudio{"lmsmp4audio", "ML_AudioDecoder_Setup"};
constexpr Plugin kMPEGJ{ML_kMPEGJLibrary, "ML_MPEGJDecoder_Setup"};

// Works on the descriptor's own bytes, so an open with the same descriptor passes the repaired
// configuration to the plug-in. If the repair does not help, the caller gets the error of the
// first attempt, which describes the stream as it came.
OS_Status readVisualObjectTypeOrRepair(std::vector<uint8_t>& info, ML_VisualObjectType& type)
{
    const OS_Status status = ML_parseVisualObjectType(info, type);
    if (status == kOk)
        return kOk;
    ML_repairVisualDecoderSpecificInfo(info);
    if (ML_parseVisualObjectType(info, type) != kOk)
        return status;
    OS_LOG_WARNING(nullptr, "Bad visual decoder specific info was modified");
    return kOk;
}

OS_Status chooseVisualPlugin(OD_DecoderConfigDescriptor& config, const Plugin*& plugin)
{
    switch (config.objectTypeIndication) {
    case OD_ObjectType::kJPEG: plugin = &kJPEG; return kOk;
    case OD_ObjectType::kJPEG2000:
    case OD_ObjectType::kJPEG2000Private: plugin = &kJPEG2000; return kOk;
    case OD_ObjectType::kMPEG4Visual: break;
    default: return kNoDecoderForObjectType;
    }

    // Only MPEG-4 visual gets this far, since one object type covers both video and still textures
    // there. A header with type 5, for instance, parses well but ends in
    // kNoDecoderForVideoObjectType.
    ML_VisualObjectType type{};
    OS_TRY(readVisualObjectTypeOrRepair(config.decoderSpecificInfo, type));
    switch (type) {
    case ML_VisualObjectType::kVideo: plugin = &kVideo; return kOk;
    case ML_VisualObjectType::kStillTexture: plugin = &kStillTexture; return kOk;
    default: return kNoDecoderForVideoObjectType;
    }
}

OS_Status choosePlugin(OD_DecoderConfigDescriptor& config, const Plugin*& plugin)
{
    switch (config.streamType) {
    case OD_StreamType::kSceneDescription:
        // Any object type other than text is taken for binary, so this case cannot fail.
        plugin = config.objectTypeIndication == OD_ObjectType::kTextScene ? &kTextScene : &kBinaryScene;
        return kOk;
    case OD_StreamType::kVisual: return chooseVisualPlugin(config, plugin);
    case OD_StreamType::kAudio:
        plugin = &kAudio;
        return config.objectTypeIndication == OD_ObjectType::kMPEG4Audio ? kOk : kNoDecoderForObjectType;
    case OD_StreamType::kMPEGJ: plugin = &kMPEGJ; return kOk;
    default: return kNoDecoderForStreamType;
    }
}

} // namespace

OS_Status ML_MediaDecoder::create(OD_ESDescriptor& esd, bool threaded,
                                  std::unique_ptr<ML_MediaDecoder>& decoder)
{
    switch (esd.decoderConfig.streamType) {
    case OD_StreamType::kObjectDescriptor: decoder = std::make_unique<ML_ODDecoder>(); return kOk;
    case OD_StreamType::kClockReference: decoder = std::make_unique<ML_NullDecoder>(); return kOk;
    default: break;
    }

    const Plugin* plugin = nullptr;
    OS_TRY(choosePlugin(esd.decoderConfig, plugin));
    decoder = std::make_unique<ML_DynamicDecoder>(plugin->library, plugin->entryPoint);
    // The threaded decoder takes over the plug-in's decoder and stands in its place. Video and
    // audio stay unwrapped even when threading is asked for.
    if (threaded && plugin->isStillImage)
        decoder = std::make_unique<ML_ThreadedDecoder>(std::move(decoder));
    return kOk;
}
