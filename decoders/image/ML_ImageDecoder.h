#pragma once

#include "decoders/common/ML_VisualDecoder.h"
#include "general/os/OS_LargeAllocator.h"

#include <array>
#include <memory>

/// A decoder whose every access unit is one whole image, handed out as texels.
/// Each image stands alone, and of those that are due only the newest is handed out.
class ML_ImageDecoder : public ML_VisualDecoder {
public:
    OS_Status stop() override
    {
        m_deferredStatus = kOk;
        return ML_VisualDecoder::stop();
    }
    OS_Status decode(double time, uint32_t flag, UT_DecodedUnit& decoded) override;
    OS_Status decodeBuffer(double time, std::span<const uint8_t> data, UT_DecodedUnit& decoded);

private:
    OS_Status decodeImage(std::span<const uint8_t> data);
    OS_Status handOut(double time, UT_DecodedUnit& decoded);

    ML_Frame m_frame = ML_makeFrame();
    /// What ended the run of due units after one had been decoded, for the next decode to answer.
    OS_Status m_deferredStatus = kOk;

    // Texels that the conversion writes over whole, so they are never cleared first: for a large image
    // that would take a tenth of a second on its own. On the decoding thread the next image is made while
    // the caller still draws the last one, so the buffers take turns. The third covers an image that a stop
    // discards before the caller has seen it.
    std::array<OS_LargeBlock, 3> m_buffers;
    size_t m_nextBuffer = 0;
};

/// Images describe themselves, so the decoder specific info is not needed.
template <AVCodecID codec>
class ML_ImageDecoderFor final : public ML_ImageDecoder {
public:
    OS_Status open(const ML_DecoderOpenParams&) override { return m_codec.open(codec, {}); }
};
