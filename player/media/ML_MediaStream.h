#pragma once

#include "player/media/ML_Clock.h"
#include "player/media/decoding/ML_MediaDecoder.h"
#include "player/media/decoding/ML_MediaDecodingBuffer.h"
#include "player/media/od/OD_ESDescriptor.h"

#include <memory>

/// One elementary stream: its descriptor, the channel that carries it, a decoding buffer and a decoder.
/// The media session owns, attaches, starts and stops it; a media object decodes through it. Host thread
/// only.
class ML_MediaStream {
public:
    /// The channel and the clock are borrowed. Without a clock the stream follows its channel's.
    ML_MediaStream(const OD_ESDescriptor& esd, DL_Channel& channel, const ML_Clock* clock);
    ML_MediaStream(const ML_MediaStream&) = delete;
    ML_MediaStream& operator=(const ML_MediaStream&) = delete;
    ~ML_MediaStream();

    /// Makes and opens the decoder. A stream whose init failed can only be destroyed.
    OS_Status init(const ML_DecoderContext& context);

    /// The channel's set-up has been asked for, and has been answered.
    void attach();
    void attachDone(OS_Status status);

    /// With `clockOnly`, as in a preroll, only an object-descriptor stream begins to decode. A play that
    /// `resumes` goes on where the last stop left the media: a stream whose units change what lasts, a
    /// scene or the object descriptors, then passes over the units that it has given its decoder, which
    /// keeps its state. Any other play begins afresh from what the channel delivers.
    void play(double start, double end, bool clockOnly, bool resumes = false);
    /// The time of the last step of the session, at which the clock then stands.
    void stop(uint64_t lastStep);

    /// kNotReady until the channel's set-up has been answered, then that answer.
    OS_Status getStatus() const { return m_attachStatus; }
    [[nodiscard]] bool isAttached() const { return m_attachStatus == kOk; }
    [[nodiscard]] bool isPlaying() const { return m_state == State::kPlaying; }
    /// A preroll has to wait for an object-descriptor stream's first unit, which may name more streams.
    [[nodiscard]] bool isReady() const;

    /// Decodes through the decoder, and counts the frame.
    OS_Status decode(double time, UT_DecodedUnit& decoded);

    [[nodiscard]] const OD_ESDescriptor& getESD() const { return m_esd; }
    [[nodiscard]] OD_StreamType getStreamType() const { return m_esd.decoderConfig.streamType; }
    [[nodiscard]] ML_MediaDecoder& getDecoder() const { return *m_decoder; }
    [[nodiscard]] const ML_MediaDecodingBuffer& getBuffer() const { return m_buffer; }
    [[nodiscard]] DL_Channel& getChannel() const { return m_channel; }
    /// Seconds; -1.0 when unknown.
    [[nodiscard]] double getDuration() const;
    [[nodiscard]] double getTime(uint64_t milliseconds) const { return m_clock.getTime(milliseconds); }

    /// Units decoded since the last play, and ever.
    [[nodiscard]] uint32_t getFrameCount() const { return m_framesSincePlay; }
    [[nodiscard]] uint32_t getTotalFrameCount() const { return m_framesInTotal; }

private:
    enum class State { kCreated, kDetached, kAttaching, kAttached, kPlaying };

    void countFrame();
    /// Whether what the units do lasts after them, so that a unit applied twice does it twice.
    [[nodiscard]] bool changesWhatLasts() const;

    OD_ESDescriptor m_esd;
    DL_Channel& m_channel;
    ML_ChannelClock m_channelClock;
    const ML_Clock& m_clock;
    ML_MediaDecodingBuffer m_buffer;
    std::unique_ptr<ML_MediaDecoder> m_decoder;

    State m_state = State::kCreated;
    OS_Status m_attachStatus = kNotReady;
    uint32_t m_framesSincePlay = 0;
    uint32_t m_framesInTotal = 0;
    bool m_hasAnswered = false; ///< A decode since the last play gave a unit, the end or a failure.
    /// A decoder whose stop waits for the next play, which may resume with the state that it holds.
    bool m_decoderHeld = false;
};
