#include "decoders/common/ML_Codec.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Text.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <mutex>
#include <new>
#include <string_view>
#include <vector>

namespace {

// A few header bytes must not be able to claim gigabytes.
constexpr int64_t kMaxPixels = int64_t{8192} * 8192;
constexpr size_t kMaxInputBytes = size_t{1} << 28;

template <typename T>
T* orThrow(T* allocated)
{
    if (!allocated)
        throw std::bad_alloc();
    return allocated;
}

OS_Status toStatus(int result, OS_Status failure)
{
    if (result >= 0)
        return kOk;
    return result == AVERROR(ENOMEM) ? kOutOfMemory : failure;
}

/// libavcodec's own lines go to the player's log, which the configuration rules, rather than to standard
/// error: its warnings and errors as warnings, since the status of the call says what failed; a context that
/// is silenced with kSilentLogOffset stays silent. It is set once for the process, as the log's callback can
/// only be.
void routeLibraryLines()
{
    static std::once_flag routed;
    std::call_once(routed, [] {
        av_log_set_callback([](void* context, int level, const char* format, va_list arguments) {
            if (level > AV_LOG_VERBOSE)
                return;
            thread_local int printPrefix = 1;
            std::array<char, 1024> line{};
            va_list copy;
            va_copy(copy, arguments);
            av_log_format_line(context, level, format, copy, line.data(), static_cast<int>(line.size()),
                               &printPrefix);
            va_end(copy);
            const std::string_view text = OS_trim(line.data());
            if (text.empty())
                return;
            if (level <= AV_LOG_WARNING)
                OS_LOG_WARNING("libavcodec", "%.*s", OS_VIEW_ARGS(text));
            else
                OS_LOG_TRACE("libavcodec", "%.*s", OS_VIEW_ARGS(text));
        });
    });
}

} // namespace

ML_Frame ML_makeFrame()
{
    return ML_Frame(orThrow(av_frame_alloc()));
}

OS_Status ML_Codec::open(AVCodecID id, std::span<const uint8_t> configuration)
{
    routeLibraryLines();
    const AVCodec* codec = avcodec_find_decoder(id);
    if (!codec)
        return kNoDecoderForObjectType;
    if (configuration.size() > kMaxInputBytes)
        return kBadDecoderSpecificInfo;

    m_packet.reset(orThrow(av_packet_alloc()));
    m_context.reset(orThrow(avcodec_alloc_context3(codec)));
    m_context->thread_count = 1;
    m_context->max_pixels = kMaxPixels;
    m_context->log_level_offset = kSilentLogOffset;
    m_context->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL; // The time stamps count the priming samples too.
    if (!configuration.empty()) {
        void* copy = orThrow(av_mallocz(configuration.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        m_context->extradata = static_cast<uint8_t*>(copy);
        m_context->extradata_size = static_cast<int>(configuration.size());
        std::ranges::copy(configuration, m_context->extradata);
    }
    return toStatus(avcodec_open2(m_context.get(), codec, nullptr), kBadDecoderSpecificInfo);
}

OS_Status ML_Codec::send(std::span<const uint8_t> unit, int64_t cts)
{
    if (unit.empty()) // To libavcodec an empty packet would mean the end of the stream.
        return kOk;
    if (unit.size() > kMaxInputBytes)
        return kDecoderError;
    if (m_drained)
        flush();

    if (av_new_packet(m_packet.get(), static_cast<int>(unit.size())) < 0)
        return kOutOfMemory;
    std::ranges::copy(unit, m_packet->data);
    m_packet->pts = cts;
    const int result = avcodec_send_packet(m_context.get(), m_packet.get());
    av_packet_unref(m_packet.get());
    return toStatus(result, kDecoderError);
}

OS_Status ML_Codec::receive(AVFrame& frame)
{
    const int result = avcodec_receive_frame(m_context.get(), &frame);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
        return kNoData;
    return toStatus(result, kDecoderError);
}

void ML_Codec::drain()
{
    if (!m_drained)
        avcodec_send_packet(m_context.get(), nullptr);
    m_drained = true;
}

OS_Status ML_Codec::reopen()
{
    if (!m_context)
        return kDecoderError;
    const AVCodecID id = m_context->codec_id;
    const uint8_t* extradata = m_context->extradata;
    const std::vector<uint8_t> configuration(extradata,
                                             extradata ? extradata + m_context->extradata_size : nullptr);
    m_drained = false;
    return open(id, configuration);
}

void ML_Codec::flush()
{
    avcodec_flush_buffers(m_context.get());
    m_drained = false;
}
