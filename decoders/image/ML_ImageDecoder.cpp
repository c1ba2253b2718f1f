#include "decoders/image/ML_ImageDecoder.h"

#include <utility>

extern "C" {
#include <libavutil/imgutils.h>
}

/// A unit goes back to the stream before the next is fetched, so each due one is decoded, but only the
/// newest is converted.
OS_Status ML_ImageDecoder::decode(double time, uint32_t flag, UT_DecodedUnit& decoded)
{
    OS_TRY(std::exchange(m_deferredStatus, kOk));
    UT_AccessUnit unit;
    OS_TRY(fetch(time, flag, unit));
    double shownTime = 0.0;
    do {
        OS_TRY(decodeImage(unit.data));
        shownTime = toSeconds(unit.cts);
    } while ((m_deferredStatus = fetch(time, flag, unit)) == kOk);
    if (m_deferredStatus == kNoData)
        m_deferredStatus = kOk;
    return handOut(shownTime, decoded);
}

OS_Status ML_ImageDecoder::decodeBuffer(double time, std::span<const uint8_t> data, UT_DecodedUnit& decoded)
{
    OS_TRY(decodeImage(data));
    return handOut(time, decoded);
}

OS_Status ML_ImageDecoder::decodeImage(std::span<const uint8_t> data)
{
    m_codec.flush(); // Whatever followed the previous image in its unit must not come out as this one.
    OS_TRY(m_codec.send(data, 0));
    const OS_Status status = m_codec.receive(*m_frame);
    return status == kNoData ? kDecoderError : status;
}

OS_Status ML_ImageDecoder::handOut(double time, UT_DecodedUnit& decoded)
{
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
