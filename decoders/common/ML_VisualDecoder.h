#pragma once

#include "decoders/common/ML_CodecDecoder.h"

#include <optional>

struct SwsContext;

/// The base of the video and image decoders. Callers read the picture size once and keep drawing from
/// the last result, so the first picture fixes the size and later ones are scaled to it.
class ML_VisualDecoder : public ML_CodecDecoder {
public:
    OS_Status getProperty(uint32_t id, UT_PropertyReply reply) override;
    OS_Status setProperty(uint32_t id, std::span<const std::byte> value) override;

protected:
    struct Geometry {
        int width = 0;
        int height = 0;
        bool hasAlpha = false;

        [[nodiscard]] size_t pixels() const
        {
            return static_cast<size_t>(width) * static_cast<size_t>(height);
        }
    };

    [[nodiscard]] virtual bool offersFormat(uint32_t format) const { return format == kPictureFormatTexels; }
    [[nodiscard]] uint32_t format() const { return m_format; }

    /// Valid once conform() has succeeded.
    [[nodiscard]] const Geometry& geometry() const { return *m_geometry; }

    /// The picture in the stream's size and the given pixel format: itself when it has both, else a
    /// converted copy that lasts until the next call. Null when it cannot be converted.
    const AVFrame* conform(const AVFrame& picture, AVPixelFormat pixelFormat);

    /// Bytes that conformInto() may write past the last pixel: libswscale writes whole vectors.
    static constexpr size_t kConvertSlack = 64;
    /// The size that conform() gives the picture.
    [[nodiscard]] Geometry conformedGeometry(const AVFrame& picture, AVPixelFormat pixelFormat) const;
    /// The same as conform() for a packed pixel format, straight into rows of `stride` bytes, so that a
    /// large picture is not held twice. `out` is as long as the rows, and kConvertSlack more.
    [[nodiscard]] bool conformInto(const AVFrame& picture, AVPixelFormat pixelFormat, std::span<uint8_t> out,
                                   int stride);

private:
    struct ScalerDeleter {
        void operator()(SwsContext* scaler) const;
    };

    const AVFrame* scale(const AVFrame& picture, AVPixelFormat pixelFormat, const Geometry& target);
    /// Into the given planes; false when libswscale cannot.
    bool scaleInto(const AVFrame& picture, AVPixelFormat pixelFormat, const Geometry& target,
                   uint8_t* const planes[], const int strides[]);

    uint32_t m_format = kPictureFormatTexels;
    std::optional<Geometry> m_geometry;
    std::unique_ptr<SwsContext, ScalerDeleter> m_scaler;
    ML_Frame m_scaled = ML_makeFrame();
};
