#include "decoders/image/ML_ImageDecoder.h"

extern "C" {
#include <libavutil/imgutils.h>
}

OS_Status ML_ImageDecoder::decode(double time, uint32_t flag, UT_DecodedUnit& decoded)
{
    UT_AccessUnit unit;
    OS_TRY(fetch(time, flag, unit));
    return decodeBuffer(toSeconds(unit.cts), unit.data, decoded);
}

OS_Status ML_ImageDecoder::decodeBuffer(double time, std::span<const uint8_t> data, UT_DecodedUnit& decoded)
{
    m_codec.flush(); // Whatever followed the previous image in its unit must not come out as this one.
    OS_TRY(m_codec.send(data, 0));
    if (const OS_Status status = m_codec.receive(*m_frame); status != kOk)
        return status == kNoData ? kDecoderError : status;
    const AVFrame* image = conform(*m_frame, AV_PIX_FMT_RGB32);
    if (!image)
        return kDecoderError;

    std::vector<uint32_t>& texels = m_buffers[m_nextBuffer];
    texels.resize(geometry().pixels());
    m_nextBuffer = (m_nextBuffer + 1) % m_buffers.size();
    const int rowBytes = image->width * static_cast<int>(sizeof(uint32_t));
    av_image_copy_plane(reinterpret_cast<uint8_t*>(texels.data()), rowBytes, image->data[0],
                        image->linesize[0], rowBytes, image->height);

    decoded = {time, texels.data(), static_cast<uint32_t>(texels.size() * sizeof(uint32_t))};
    return kOk;
}
