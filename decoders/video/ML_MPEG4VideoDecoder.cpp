#include "decoders/common/ML_VisualDecoder.h"
#include "general/util/UT_ConvertPixels.h"
#include "general/util/UT_Numbers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

/// Numbers for the pictures handed out, which no decoder of the process gives twice: they begin at the time
/// of the first, in nanoseconds, and so a plug-in loaded again later begins beyond all that it gave before.
uint64_t nextPictureNumber()
{
    static std::atomic<uint64_t> next{
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) + 1};
    return next++;
}

/// MPEG-4 video. It is asked once a frame, so each decode works through every unit that is due and hands
/// out the newest picture whose time has come. Only that one is converted.
class ML_MPEG4VideoDecoder final : public ML_VisualDecoder {
public:
    OS_Status open(const ML_DecoderOpenParams& params) override
    {
        return m_codec.open(AV_CODEC_ID_MPEG4, specificInfo(params));
    }

    OS_Status stop() override
    {
        m_pictures.clear();
        m_previous = {};
        return ML_VisualDecoder::stop();
    }

    OS_Status decode(double time, uint32_t flag, UT_DecodedUnit& decoded) override
    {
        const int64_t now = UT_ticksReached(time, timeScale());
        OS_TRY(decodeDueUnits(time, flag, now));
        if (m_pictures.empty())
            return m_codec.isDrained() ? kEndOfStream : kNoData;
        if (m_pictures.front()->pts > now)
            return kNoData;

        // The planes that go out stay libavcodec's until the next decode, and those of the picture before
        // until the one after.
        m_previous = {};
        if (m_handedOutIsOwn)
            m_previous = {std::move(m_handedOut), m_planar, m_lastNumber};
        m_handedOutIsOwn = false;
        m_handedOut = std::move(m_pictures.front());
        m_pictures.pop_front();
        m_lastNumber = nextPictureNumber();
        const AVFrame* conformed = conform(*m_handedOut, AV_PIX_FMT_YUV420P);
        if (!conformed)
            return kDecoderError;
        decoded.time = toSeconds(m_handedOut->pts);
        if (format() != kPictureFormatYUV420)
            return handOutTexels(*conformed, decoded);
        // Only planes that no later picture overwrites can be compared with the next.
        m_handedOutIsOwn = conformed == m_handedOut.get() && hasPairedStrides(*conformed);
        return handOutPlanes(*conformed, decoded);
    }

    OS_Status getProperty(uint32_t id, UT_PropertyReply reply) override
    {
        if (id == kPropertyPreviousPicture) {
            if (!m_previous.frame || !m_handedOutIsOwn || format() != kPictureFormatYUV420)
                return kPropertyNotAvailable;
            return reply.give<UT_PreviousPicture>({m_previous.planes, m_previous.number, m_lastNumber});
        }
        return isFilterSwitch(id) ? kPropertyWriteOnly : ML_VisualDecoder::getProperty(id, reply);
    }

    OS_Status setProperty(uint32_t id, std::span<const std::byte> value) override
    {
        uint16_t ignored = 0; // libavcodec has no post-filters.
        return isFilterSwitch(id) ? UT_readProperty(value, ignored)
                                  : ML_VisualDecoder::setProperty(id, value);
    }

private:
    /// Pictures decoded ahead of their time, beyond which further units have to wait.
    static constexpr size_t kMaxPictures = 16;

    static bool isFilterSwitch(uint32_t id) { return id == kPropertyDeblocking || id == kPropertyDeringing; }

    [[nodiscard]] bool offersFormat(uint32_t format) const override
    {
        return format == kPictureFormatTexels || format == kPictureFormatYUV420;
    }

    OS_Status decodeDueUnits(double time, uint32_t flag, int64_t now)
    {
        dropSupersededPictures(now);
        UT_AccessUnit unit;
        while (m_pictures.size() < kMaxPictures) {
            const OS_Status fetched = fetch(time, flag, unit);
            if (fetched == kEndOfStream) {
                m_codec.drain();
                return collectPictures(now);
            }
            if (fetched != kOk)
                return fetched == kNoData ? kOk : fetched;
            OS_TRY(m_codec.send(unit.data, unit.cts));
            OS_TRY(collectPictures(now));
        }
        return kOk;
    }

    OS_Status collectPictures(int64_t now)
    {
        OS_Status status = kOk;
        while ((status = m_codec.receive(*m_spare)) == kOk) {
            if (m_spare->pts == AV_NOPTS_VALUE)
                m_spare->pts = now;
            m_pictures.push_back(std::exchange(m_spare, ML_makeFrame()));
            dropSupersededPictures(now);
        }
        return status == kNoData ? kOk : status;
    }

    /// Brings the newest picture that is due, if any, to the front.
    void dropSupersededPictures(int64_t now)
    {
        const auto isDue = [now](const ML_Frame& picture) { return picture->pts <= now; };
        const auto newest = std::find_if(m_pictures.rbegin(), m_pictures.rend(), isDue);
        if (newest != m_pictures.rend())
            m_pictures.erase(m_pictures.begin(), std::prev(newest.base()));
    }

    OS_Status handOutPlanes(const AVFrame& picture, UT_DecodedUnit& decoded)
    {
        if (hasPairedStrides(picture)) {
            const int stride = picture.linesize[0];
            m_planar = {picture.data[0], picture.data[1], picture.data[2],
                        picture.width,   picture.height,  stride};
            const auto chromaSize =
                static_cast<size_t>(stride / 2) * static_cast<size_t>((picture.height + 1) / 2);
            decoded.size = static_cast<uint32_t>(6 * chromaSize);
        } else {
            copyPlanes(picture);
            decoded.size = static_cast<uint32_t>(m_planes.size());
        }
        decoded.data = &m_planar;
        return kOk;
    }

    /// Whether the chroma rows are half as long as the luma rows, as the conversion wants them.
    static bool hasPairedStrides(const AVFrame& picture)
    {
        const int stride = picture.linesize[0];
        return stride > 0 && stride == 2 * picture.linesize[1] && stride == 2 * picture.linesize[2];
    }

    OS_Status handOutTexels(const AVFrame& picture, UT_DecodedUnit& decoded)
    {
        constexpr int kTexelBytes = sizeof(uint32_t);
        constexpr uint32_t kOpaqueBlack = 0xFF000000;

        // libavcodec's planes nearly always have the strides that the conversion needs, and then save a copy.
        UT_YUVPicture planar = hasPairedStrides(picture)
                                   ? UT_YUVPicture{picture.data[0], picture.data[1], picture.data[2],
                                                   picture.width,   picture.height,  picture.linesize[0]}
                                   : copyPlanes(picture);

        // The conversion works on pairs of rows and would repeat the last but one of an odd number. Both
        // kinds of planes have room for the row that completes the pair.
        planar.height = UT_roundUp(planar.height, 2);
        m_texels.resize(static_cast<size_t>(planar.width) * static_cast<size_t>(planar.height), kOpaqueBlack);
        if (!UT_ConvertPixels(planar, UT_PixelFormat::kRGBA, 8 * kTexelBytes, m_texels.data(), planar.width,
                              planar.height, planar.width * kTexelBytes))
            return kDecoderError;
        decoded.data = m_texels.data();
        decoded.size = static_cast<uint32_t>(geometry().pixels() * kTexelBytes);
        return kOk;
    }

    const UT_YUVPicture& copyPlanes(const AVFrame& picture)
    {
        constexpr int kRowAlignment = 16; // Eight samples of chroma.
        const int stride = UT_roundUp(picture.width, kRowAlignment);
        const int chromaWidth = (picture.width + 1) / 2;
        const int chromaHeight = (picture.height + 1) / 2;
        const auto chromaSize = static_cast<size_t>(stride / 2) * static_cast<size_t>(chromaHeight);
        m_planes.resize(6 * chromaSize);

        uint8_t* y = m_planes.data();
        uint8_t* u = y + 4 * chromaSize;
        uint8_t* v = u + chromaSize;
        av_image_copy_plane(y, stride, picture.data[0], picture.linesize[0], picture.width, picture.height);
        av_image_copy_plane(u, stride / 2, picture.data[1], picture.linesize[1], chromaWidth, chromaHeight);
        av_image_copy_plane(v, stride / 2, picture.data[2], picture.linesize[2], chromaWidth, chromaHeight);
        m_planar = {y, u, v, picture.width, picture.height, stride};
        return m_planar;
    }

    std::deque<ML_Frame> m_pictures; ///< Decoded and not yet handed out, in composition order.
    ML_Frame m_spare = ML_makeFrame();
    ML_Frame m_handedOut;          ///< The last picture handed out, whose planes the caller may be reading.
    bool m_handedOutIsOwn = false; ///< Whether its planes went out as libavcodec's, uncopied.
    uint64_t m_lastNumber = 0;

    /// The picture handed out before, kept for a caller that still shows it.
    struct Previous {
        ML_Frame frame;
        UT_YUVPicture planes{};
        uint64_t number = 0;
    };
    Previous m_previous;

    // What the caller draws from when the planes cannot go out as they are. The picture size is fixed, so
    // neither buffer ever moves.
    std::vector<uint32_t> m_texels;
    std::vector<uint8_t> m_planes;
    UT_YUVPicture m_planar{};
};

} // namespace

ML_PLUGIN_ENTRY OS_Status ML_MPEG4VideoDecoder_Setup(ML_DecoderSetupTable* table)
{
    return UT_Decoder::setUp<ML_MPEG4VideoDecoder>(table);
}
