/*
 * Decodes compressed audio on demand: decode() pulls access units through the codec until the
 * block queue holds one block of the fixed format, then hands that block out. open() must have
 * accepted the configuration first, because stop(), decode() and getProperty() use the queue that
 * it creates.
 */
#include "decoders/audio/ML_AudioFormat.h"
#include "decoders/audio/ML_BlockQueue.h"
#include "decoders/common/ML_CodecDecoder.h"

#include <utility>

namespace {

/// MPEG-4 audio of the AAC family. Each decode gives one block and takes only the units that the block
/// needs: the caller reads seconds ahead, and would lose whatever was skipped.
class ML_AudioDecoder final : public ML_CodecDecoder {
public:
    OS_Status open(const ML_DecoderOpenParams& params) override
    {
        // The format is settled from the configuration alone, so getProperty() can answer before
        // any unit has been decoded.
        const std::optional<ML_AudioFormat> format = ML_AudioFormat::fromConfiguration(specificInfo(params));
        if (!format)
            return kBadDecoderSpecificInfo;
        m_blocks.emplace(*format);
        return m_codec.open(AV_CODEC_ID_AAC, specificInfo(params));
    }

    OS_Status stop() override
    {
        m_blocks->clear();
        return ML_CodecDecoder::stop();
    }

    OS_Status decode(double time, uint32_t flag, UT_DecodedUnit& decoded) override
    {
        while (!m_blocks->hasBlock()) {
            const OS_Status status = decodeNextUnit(time, flag);
            // finish() pads a partial block with silence, and that block is returned with kOk. The
            // end itself is reported once the queue has nothing left to pad.
            if (status == kEndOfStream)
                m_blocks->finish();
            if (status != kOk && !m_blocks->hasBlock())
                return status;
        }
        decoded = m_blocks->takeBlock();
        return kOk;
    }

    OS_Status getProperty(uint32_t id, UT_PropertyReply reply) override
    {
        const ML_AudioFormat& format = m_blocks->format();
        switch (id) {
        case kPropertySampleRate: return reply.give<int32_t>(format.sampleRate);
        case kPropertyChannels: return reply.give<int32_t>(format.channels);
        case kPropertyFramesPerBlock: return reply.give<int32_t>(format.framesPerBlock);
        case kPropertyBytesPerSample: return reply.give<int32_t>(sizeof(int16_t));
        default: return ML_CodecDecoder::getProperty(id, reply);
        }
    }

    OS_Status setProperty(uint32_t id, std::span<const std::byte> value) override
    {
        return id <= kPropertyBytesPerSample ? kPropertyReadOnly : ML_CodecDecoder::setProperty(id, value);
    }

private:
    OS_Status decodeNextUnit(double time, uint32_t flag)
    {
        UT_AccessUnit unit;
        OS_TRY(fetch(time, flag, unit));
        OS_TRY(m_codec.send(unit.data, unit.cts));

        // A unit seldom holds more than one frame; further ones follow on from the first.
        std::optional<double> start = toSeconds(unit.cts);
        // Receives until the codec has nothing left, as send() requires before the next unit. Only
        // the first frame gets the unit's time. kNoData is the normal way out, even for a unit
        // that gave no frame.
        OS_Status status = kOk;
        while ((status = m_codec.receive(*m_frame)) == kOk)
            OS_TRY(m_blocks->append(*m_frame, std::exchange(start, std::nullopt)));
        return status == kNoData ? kOk : status;
    }

    ML_Frame m_frame = ML_makeFrame();
    std::optional<ML_BlockQueue> m_blocks;
};

} // namespace

ML_PLUGIN_ENTRY OS_Status ML_AudioDecoder_Setup(ML_DecoderSetupTable* table)
{
    return UT_Decoder::setUp<ML_AudioDecoder>(table);
}
