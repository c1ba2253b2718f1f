/*
 * Brings decoded pictures into the pixel format a subclass asks for and into one fixed size, and
 * answers the properties that describe them. conform() returns a frame and conformInto() fills the
 * caller's rows. Both take their target from conformedGeometry() and, when the picture does not
 * fit it already, convert through scaleInto(), which keeps one libswscale context between calls.
 * The first success stores m_geometry, which sets the target for later pictures and gives the size
 * and alpha properties their values.
 */
#include "decoders/common/ML_VisualDecoder.h"

#include <algorithm>
#include <array>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

/// A hundredth of a second's conversion, or a few on a busy machine.
constexpr int kPixelsPerBand = 1 << 20;

bool hasAlpha(int pixelFormat)
{
    // Null for a number that libavutil does not know, which then counts as having no alpha.
    const AVPixFmtDescriptor* description = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(pixelFormat));
    return description && (description->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
}

/// libswscale complains about the formats that imply full range, and wants the range told apart.
AVPixelFormat withoutImpliedRange(int pixelFormat)
{
    switch (pixelFormat) {
    case AV_PIX_FMT_YUVJ411P: return AV_PIX_FMT_YUV411P;
    case AV_PIX_FMT_YUVJ420P: return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ440P: return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
    default: return static_cast<AVPixelFormat>(pixelFormat);
    }
}

void setSourceRange(SwsContext* scaler, bool fullRange)
{
    constexpr int kUnity = 1 << 16;
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
    sws_setColorspaceDetails(scaler, coefficients, fullRange, coefficients, false, 0, kUnity, kUnity);
}

} // namespace

void ML_VisualDecoder::ScalerDeleter::operator()(SwsContext* scaler) const
{
    sws_freeContext(scaler);
}

OS_Status ML_VisualDecoder::getProperty(uint32_t id, UT_PropertyReply reply)
{
    switch (id) {
    case kPropertyPictureFormat: return reply.give<uint32_t>(m_format);
    case kPropertyPictureWidth:
        return m_geometry ? reply.give<uint32_t>(static_cast<uint32_t>(m_geometry->width))
                          : kPropertyNotAvailable;
    case kPropertyPictureHeight:
        return m_geometry ? reply.give<uint32_t>(static_cast<uint32_t>(m_geometry->height))
                          : kPropertyNotAvailable;
    case kPropertyHasAlpha:
        return m_geometry ? reply.give<uint16_t>(m_geometry->hasAlpha) : kPropertyNotAvailable;
    default: return ML_CodecDecoder::getProperty(id, reply);
    }
}

OS_Status ML_VisualDecoder::setProperty(uint32_t id, std::span<const std::byte> value)
{
    switch (id) {
    case kPropertyPictureFormat: {
        uint32_t format = 0;
        // m_format changes only after the value has been read and the subclass offers it, so a
        // refused value leaves the old format in force.
        OS_TRY(UT_readProperty(value, format));
        if (!offersFormat(format))
            return kBadPropertyValue;
        m_format = format;
        return kOk;
    }
    case kPropertyPictureWidth:
    case kPropertyPictureHeight:
    case kPropertyHasAlpha: return kPropertyReadOnly;
    default: return ML_CodecDecoder::setProperty(id, value);
    }
}

ML_VisualDecoder::Geometry ML_VisualDecoder::conformedGeometry(const AVFrame& picture,
                                                               AVPixelFormat pixelFormat) const
{
    // Alpha counts only if source and target both have it: a YUV420P picture converted to RGB32
    // reports none.
    return m_geometry.value_or(
        Geometry{picture.width, picture.height, hasAlpha(picture.format) && hasAlpha(pixelFormat)});
}

const AVFrame* ML_VisualDecoder::conform(const AVFrame& picture, AVPixelFormat pixelFormat)
{
    const Geometry target = conformedGeometry(picture, pixelFormat);
    const bool fits =
        picture.format == pixelFormat && picture.width == target.width && picture.height == target.height;
    const AVFrame* conformed = fits ? &picture : scale(picture, pixelFormat, target);
    // Set only on success, so that a first picture that fails does not fix the size.
    if (conformed)
        m_geometry = target;
    return conformed;
}

bool ML_VisualDecoder::conformInto(const AVFrame& picture, AVPixelFormat pixelFormat, std::span<uint8_t> out,
                                   int stride)
{
    const Geometry target = conformedGeometry(picture, pixelFormat);
    const int rowBytes = av_image_get_linesize(pixelFormat, target.width, 0);
    // The signs are checked before the casts, since a negative height would become a huge size_t.
    // For 640x480 in RGB32 with a stride of 2560, `out` needs 2560 * 480 + 64 = 1228864 bytes.
    if (rowBytes <= 0 || stride < rowBytes || target.height <= 0
        || out.size() < static_cast<size_t>(stride) * static_cast<size_t>(target.height) + kConvertSlack)
        return false;
    const bool fits =
        picture.format == pixelFormat && picture.width == target.width && picture.height == target.height;
    uint8_t* const planes[] = {out.data(), nullptr, nullptr, nullptr};
    const int strides[] = {stride, 0, 0, 0};
    if (fits)
        av_image_copy_plane(out.data(), stride, picture.data[0], picture.linesize[0], rowBytes,
                            target.height);
    else if (!scaleInto(picture, pixelFormat, target, planes, strides))
        return false;
    m_geometry = target;
    return true;
}

bool ML_VisualDecoder::scaleInto(const AVFrame& picture, AVPixelFormat pixelFormat, const Geometry& target,
                                 uint8_t* const planes[], const int strides[])
{
    constexpr int kQuality = SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT;
    const AVPixelFormat sourceFormat = withoutImpliedRange(picture.format);
    // sws_getCachedContext returns the context it is given or frees it and makes another, so
    // ownership is released first; otherwise reset() could free it a second time.
    m_scaler.reset(sws_getCachedContext(m_scaler.release(), picture.width, picture.height, sourceFormat,
                                        target.width, target.height, pixelFormat, kQuality, nullptr, nullptr,
                                        nullptr));
    if (!m_scaler)
        return false;
    // Set for each picture, as the range can change while the cached context stays the same. A
    // format that withoutImpliedRange() replaced was full range.
    setSourceRange(m_scaler.get(), sourceFormat != picture.format || picture.color_range == AVCOL_RANGE_JPEG);

    // A large picture takes the better part of a second, which a process that is asked to end should not
    // wait for; so it goes in bands of rows, with a look between them.
    const AVPixFmtDescriptor* description = av_pix_fmt_desc_get(sourceFormat);
    if (!description)
        return false;
    const int rowStep = 1 << description->log2_chroma_h;
    // Bands begin on whole chroma rows. For 4:2:0 at a width of 3000, 1048576 / 3000 = 349 is
    // rounded down to 348; a very wide picture still gets rowStep rows.
    const int band = std::max(rowStep, kPixelsPerBand / std::max(picture.width, 1) / rowStep * rowStep);
    int written = 0;
    for (int top = 0; top < picture.height; top += band) {
        if (top > 0 && isInterrupted()) {
            m_scaler.reset(); // It is half-way through a picture.
            return false;
        }
        std::array<const uint8_t*, AV_NUM_DATA_POINTERS> rows{};
        for (int plane = 0; plane < AV_NUM_DATA_POINTERS && picture.data[plane]; ++plane) {
            // Plane 1 of a paletted format is the palette, which every band needs from its start.
            // Otherwise planes 1 and 2 are chroma: in 4:2:0, top 348 is their row 174.
            const bool palette = plane == 1 && (description->flags & AV_PIX_FMT_FLAG_PAL) != 0;
            const bool chroma = !palette && (plane == 1 || plane == 2);
            const int row = palette ? 0 : chroma ? top >> description->log2_chroma_h : top;
            rows.at(plane) = picture.data[plane] + static_cast<ptrdiff_t>(row) * picture.linesize[plane];
        }
        // The source pointers move with the band, but the destination stays at its first row,
        // because libswscale keeps track of the output row. A band may yield no rows until the
        // next supplies those its filter needs, so only the sum is judged.
        written += sws_scale(m_scaler.get(), rows.data(), picture.linesize, top,
                             std::min(band, picture.height - top), planes, strides);
    }
    return written > 0;
}

const AVFrame* ML_VisualDecoder::scale(const AVFrame& picture, AVPixelFormat pixelFormat,
                                       const Geometry& target)
{
    // libswscale writes whole vectors, so it gets aligned and padded rows of its own.
    if (!m_scaled->buf[0]) {
        // Allocated once and then reused, so later calls must ask for the same pixel format and
        // size.
        m_scaled->format = pixelFormat;
        m_scaled->width = target.width;
        m_scaled->height = target.height;
        if (av_frame_get_buffer(m_scaled.get(), 0) < 0)
            return nullptr;
    }
    return scaleInto(picture, pixelFormat, target, m_scaled->data, m_scaled->linesize) ? m_scaled.get()
                                                                                       : nullptr;
}
