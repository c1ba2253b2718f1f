#pragma once

#include "decoders/common/ML_VisualDecoder.h"

#include <array>
#include <vector>

/// A decoder whose every access unit is one whole image, handed out as texels.
class ML_ImageDecoder : public ML_VisualDecoder {
public:
    OS_Status decode(double time, uint32_t flag, UT_DecodedUnit& decoded) override;
    OS_Status decodeBuffer(double time, std::span<const uint8_t> data, UT_DecodedUnit& decoded);

private:
    ML_Frame m_frame = ML_makeFrame();

    // On the decoding thread the next image is made while the caller still draws the last one, so the
    // buffers take turns. The third covers an image that a stop discards before the caller has seen it.
    std::array<std::vector<uint32_t>, 3> m_buffers;
    size_t m_nextBuffer = 0;
};

/// Images describe themselves, so the decoder specific info is not needed.
template <AVCodecID codec>
class ML_ImageDecoderFor final : public ML_ImageDecoder {
public:
    OS_Status open(const ML_DecoderOpenParams&) override { return m_codec.open(codec, {}); }
};
