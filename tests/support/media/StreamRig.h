#pragma once

#include "player/media/ML_Clock.h"
#include "player/media/decoding/ML_MediaDecoder.h"
#include "player/media/decoding/ML_MediaDecodingBuffer.h"
#include "tests/support/media/FakeDelivery.h"

#include <tuple>

/// A decoder behind a decoding buffer, fed from a list of units. Its clock stands still, so none is skipped.
struct StreamRig {
    explicit StreamRig(const FakeStream& stream, std::vector<FakeUnit> units = {})
        : esd(stream.toRecord()), channel(stream.id, std::move(units))
    {}

    ~StreamRig()
    {
        if (!decoder)
            return;
        std::ignore = decoder->stop();
        decoder->close();
    }

    /// Opens and starts the given decoder, or else the factory's unthreaded choice.
    OS_Status open(std::unique_ptr<ML_MediaDecoder> chosen = nullptr)
    {
        if (!chosen)
            OS_TRY(ML_MediaDecoder::create(esd, false, chosen));
        OS_TRY(chosen->open(esd, buffer, {}));
        decoder = std::move(chosen);
        buffer.start(-1.0);
        return decoder->start();
    }

    void restart()
    {
        std::ignore = decoder->stop();
        std::ignore = decoder->start();
    }

    OS_Status decode(double time) { return decoder->decode(time, 0, decoded); }

    OD_ESDescriptor esd;
    FakeChannel channel;
    ML_ChannelClock clock{channel};
    ML_MediaDecodingBuffer buffer{esd, channel, clock};
    std::unique_ptr<ML_MediaDecoder> decoder;
    UT_DecodedUnit decoded;
};
