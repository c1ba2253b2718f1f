#pragma once

#include "general/util/UT_InputStream.h"
#include "player/dmif/DL_VideoSize.h"
#include "player/dmif/local/DL_LocalChannel.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class UT_PictureInputStream;

/// The access units of one UT_InputStream, delayed by a start offset.
///
/// The channel does not describe its stream: the session puts what open() reports into the object descriptors
/// that it makes. Units can be pulled even before the first play.
class DL_ESChannel final : public DL_LocalChannel {
public:
    /// The stream's place in the presentation, in seconds.
    struct Timing {
        double duration = -1.0; ///< Negative: the stream's own.
        double startOffset = 0.0;
        double presentationEnd = -1.0; ///< Where every stream ends at the latest; negative for nowhere.
    };

    ~DL_ESChannel() override { close(); }

    /// Opens a text scene (".wrl"), a JPEG image (".jpg", ".jpeg", or a JPEG under any name), a JPEG 2000
    /// image, or else an MMF file. A picture of another format is refused with kNoDecoderForObjectType and
    /// one line. The decoder specific info in `info` is valid until the channel is closed. Everything else
    /// needs an open channel.
    OS_Status open(const std::string& path, uint32_t esId, Timing timing, UT_StreamInfo& info);
    OS_Status open(std::unique_ptr<UT_InputStream> stream, uint32_t esId, Timing timing, UT_StreamInfo& info);
    void close();

    /// Keeps what follows the last '/', up to 31 characters of it.
    void setName(std::string_view name);

    OS_Status nextAccessUnit(DL_Packet*& unit) override;
    void releaseAccessUnit(DL_Packet*) override {}
    OS_Status getBufferedTimeRange(DL_TimeRange& range) override;
    OS_Status skipToRandomAccessPoint(int64_t time, int64_t& newTime) override;
    double getDuration() const override;
    std::span<const uint8_t> getDecoderSpecificInfo() const override { return {}; }
    OD_StreamType getStreamType() const override { return OD_StreamType::kUnknown; }
    std::string getName() const override { return m_name; }
    /// The size that the header of a JPEG or JPEG 2000 picture gives, read before the picture is decoded.
    [[nodiscard]] const std::optional<DL_VideoSize>& getPictureSize() const { return m_pictureSize; }

private:
    OS_Status openPicture(std::unique_ptr<UT_PictureInputStream> stream, uint32_t esId, Timing timing,
                          UT_StreamInfo& info);

    OS_Status seek(int64_t time, int64_t& reached) override;
    OS_Status findRandomAccessPoint(int64_t time, int64_t& found) override;

    std::unique_ptr<UT_InputStream> m_stream;
    std::string m_name;
    std::optional<DL_VideoSize> m_pictureSize;
    int64_t m_endTime = -1;       ///< -1 when unknown.
    int64_t m_deliveredTime = -1; ///< The DTS of the last unit handed out, whichever play it belonged to.
};
