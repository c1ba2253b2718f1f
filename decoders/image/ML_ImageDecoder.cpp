#include "decoders/image/ML_ImageDecoder.h"

#include <utility>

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
    if (isInterrupted()) // A large image takes a tenth of a second to decode, and more to convert.
        return kDecoderError;
    m_codec.flush(); // Whatever followed the previous image in its unit must not come out as this one.
    OS_TRY(m_codec.send(data, 0));
    const OS_Status status = m_codec.receive(*m_frame);
    return status == kNoData ? kDecoderError : status;
}

OS_Status ML_ImageDecoder::handOut(double time, UT_DecodedUnit& decoded)
{
    const Geometry target = conformedGeometry(*m_frame, AV_PIX_FMT_RGB32);
    const size_t pixels = target.pixels();
    const int rowBytes = target.width * static_cast<int>(sizeof(uint32_t));
    OS_LargeBlock& texels = m_buffers[m_nextBuffer];
    const size_t size = (pixels + kConvertSlack / sizeof(uint32_t)) * sizeof(uint32_t);
    if (texels.size() != size) {
        texels = {}; // Not two large images at once.
        texels = OS_LargeBlock(size);
    }
    const std::span<uint8_t> bytes(static_cast<uint8_t*>(texels.data()), size);
    const bool converted = conformInto(*m_frame, AV_PIX_FMT_RGB32, bytes, rowBytes);
    // An image can be large, and only its texels are wanted from here on: the decoded planes go, and the
    // pool that libavcodec keeps them in.
    av_frame_unref(m_frame.get());
    if (!converted)
        return kDecoderError;
    OS_TRY(m_codec.reopen());
    m_nextBuffer = (m_nextBuffer + 1) % m_buffers.size();
    decoded = {time, texels.data(), static_cast<uint32_t>(pixels * sizeof(uint32_t))};
    return kOk;
}
