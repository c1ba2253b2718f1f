#pragma once

#include "general/util/UT_Decoder.h"
#include "player/media/ML_PropertyHolder.h"

#include <memory>
#include <span>
#include <string>

class ML_AccessUnitSource;
class OD_ODSet;
struct OD_ESDescriptor;

/// The library names of the built-in decoders, which the client registers and the media layer asks for.
inline constexpr const char* ML_kTextSceneLibrary = "lmsmp4wrl";
inline constexpr const char* ML_kBinarySceneLibrary = "lmsmp4biu";
inline constexpr const char* ML_kMPEGJLibrary = "lmsmp4mpegj";

/// What a decoder may need of the parent of its media object. Either may be null.
struct ML_DecoderContext {
    SG_Scene* scene = nullptr;
    OD_ODSet* objectDescriptors = nullptr;
    /// Where a child that a scene opened by its URL comes from, so that a decoder's messages can name that
    /// file rather than the scene's; empty otherwise.
    std::string url;
};

/// Decodes one elementary stream for the ML_MediaStream that owns it. The calls come in the order open,
/// any number of rounds of start, decode and stop, then close. The defaults suit a decoder with no state
/// to reset and no properties.
class ML_MediaDecoder : public ML_PropertyHolder {
public:
    /// Chooses the decoder for a stream, repairing a visual decoder specific info that lacks its header.
    /// With `threaded`, still images are decoded on the decoding thread.
    static OS_Status create(OD_ESDescriptor& esd, bool threaded, std::unique_ptr<ML_MediaDecoder>& decoder);

    virtual ~ML_MediaDecoder() = default;

    /// The source is borrowed until close, the descriptor only for the call.
    virtual OS_Status open(const OD_ESDescriptor& esd, ML_AccessUnitSource& source,
                           const ML_DecoderContext& context) = 0;
    virtual void close() {}
    virtual OS_Status start() { return kOk; }
    virtual OS_Status stop() { return kOk; }

    /// Decodes what is due at the time. kNoData and kEndOfStream are ordinary results; `decoded` is written
    /// only on success. The flag is passed on to the source.
    virtual OS_Status decode(double time, uint32_t flag, UT_DecodedUnit& decoded) = 0;
    /// Decodes the given bytes instead of a unit of the stream.
    virtual OS_Status decodeBuffer(double /*decodingTime*/, double /*time*/,
                                   std::span<const uint8_t> /*data*/, UT_DecodedUnit& /*decoded*/)
    {
        return kNotImplemented;
    }

    OS_Status getProperty(uint32_t, void*, uint32_t, uint32_t*) override { return kUnknownProperty; }
    OS_Status setProperty(uint32_t, const void*, uint32_t) override { return kUnknownProperty; }

    /// A name to show.
    [[nodiscard]] virtual const char* getName() const = 0;
};
