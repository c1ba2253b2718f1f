#pragma once

#include "lumisto/status.h"

#include <cstdint>
#include <memory>
#include <span>

extern "C" {
#include <libavcodec/avcodec.h>
}

/// Frees an FFmpeg object whose release function takes the address of the pointer.
template <auto release>
struct ML_CodecDeleter {
    void operator()(auto* object) const { release(&object); }
};

using ML_Frame = std::unique_ptr<AVFrame, ML_CodecDeleter<av_frame_free>>;

/// An empty frame. Like all allocation, throws std::bad_alloc.
ML_Frame ML_makeFrame();

/// One libavcodec decoder, running on its caller's thread alone.
class ML_Codec {
public:
    /// Damage is reported through status codes. This offset silences an FFmpeg context without touching the
    /// process-wide log level, which belongs to a host that uses FFmpeg itself.
    static constexpr int kSilentLogOffset = AV_LOG_TRACE;

    /// kBadDecoderSpecificInfo when libavcodec refuses the configuration, which is copied.
    OS_Status open(AVCodecID id, std::span<const uint8_t> configuration);

    /// Hands over one access unit, which is copied; its frames carry cts as their pts. All earlier frames
    /// must have been received. A unit after drain() starts a new stream.
    OS_Status send(std::span<const uint8_t> unit, int64_t cts);

    /// The next finished frame, or kNoData.
    OS_Status receive(AVFrame& frame);

    /// Ends the stream, so that the frames held back for reordering can be received.
    void drain();
    [[nodiscard]] bool isDrained() const { return m_drained; }

    /// Forgets all frames and the end of the stream.
    void flush();
    /// Starts afresh with the same decoder and configuration, and gives back all that the last stream took,
    /// its pools of pictures among it.
    OS_Status reopen();

private:
    std::unique_ptr<AVCodecContext, ML_CodecDeleter<avcodec_free_context>> m_context;
    std::unique_ptr<AVPacket, ML_CodecDeleter<av_packet_free>> m_packet;
    bool m_drained = false;
};
