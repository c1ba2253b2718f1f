/*
 * Parses an AAC configuration bit by bit to predict the rate, channel count and block length of
 * the decoded sound. readConfiguration() collects the fields in their coded order, and
 * fromConfiguration() turns them into a format or rejects them.
 */
#include "decoders/audio/ML_AudioFormat.h"

#include "general/util/UT_BitReader.h"

#include <algorithm>
#include <array>

namespace {

// Audio object types.
constexpr uint32_t kSBR = 5;
constexpr uint32_t kLowDelay = 23;
constexpr uint32_t kParametricStereo = 29;
constexpr uint32_t kEnhancedLowDelay = 39;
constexpr uint32_t kLastPlainAAC = 4;

constexpr int kLowestRate = 1000;
constexpr int kHighestRate = 384000;
// Caps a block at a quarter of a second: at 2000 Hz that is 500 frames instead of 1024.
constexpr int kLeastBlocksPerSecond = 4;

struct Configuration {
    uint32_t objectType = 0;
    int coreRate = 0;
    uint32_t channelConfiguration = 0;
    int frameLength = 0;
    std::optional<int> sbrRate;
    bool parametricStereo = false;
};

uint32_t readObjectType(UT_BitReader& in)
{
    // Type 39 is coded as 31 and then 7: 31 + 1 + 7.
    constexpr uint32_t kEscape = 31;
    const uint32_t type = in.readBits(5);
    return type == kEscape ? kEscape + 1 + in.readBits(6) : type;
}

/// 0 for a reserved index.
int readSamplingFrequency(UT_BitReader& in)
{
    // The last two entries are not listed and so are 0, for the reserved indices 13 and 14. Index
    // 15 means that the rate itself follows in 24 bits.
    constexpr std::array<int, 15> kRates{96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                         22050, 16000, 12000, 11025, 8000,  7350};
    const uint32_t index = in.readBits(4);
    return index < kRates.size() ? kRates[index] : static_cast<int>(in.readBits(24));
}

/// SBR and parametric stereo as announced after the GASpecificConfig, where older decoders do not look.
void readSyncExtensions(UT_BitReader& in, Configuration& config)
{
    constexpr uint32_t kSyncSBR = 0x2B7;
    constexpr uint32_t kSyncParametricStereo = 0x548;
    // The 21 bits are sync word, object type, flag and rate index: 11 + 5 + 1 + 4.
    if (in.getBitsLeft() < 21 || in.readBits(11) != kSyncSBR || readObjectType(in) != kSBR || !in.readBit())
        return;
    config.sbrRate = readSamplingFrequency(in);
    if (in.getBitsLeft() >= 12 && in.readBits(11) == kSyncParametricStereo)
        config.parametricStereo = in.readBit();
}

Configuration readConfiguration(UT_BitReader& in)
{
    Configuration config;
    config.objectType = readObjectType(in);
    config.coreRate = readSamplingFrequency(in);
    config.channelConfiguration = in.readBits(4);
    // SBR is announced up front here: the rate already read is the core's, the next one is the
    // output's, and the real object type follows. Parametric stereo must be noted before that type
    // overwrites the marker.
    if (config.objectType == kSBR || config.objectType == kParametricStereo) {
        config.parametricStereo = config.objectType == kParametricStereo;
        config.sbrRate = readSamplingFrequency(in);
        config.objectType = readObjectType(in);
    }

    config.frameLength = in.readBit() ? 960 : 1024;
    if (config.objectType == kLowDelay || config.objectType == kEnhancedLowDelay)
        config.frameLength /= 2;

    // Behind a program config element or error-resilience flags nothing is sought: SBR that goes unnoticed
    // is resampled to the core rate.
    if (!config.sbrRate && config.objectType <= kLastPlainAAC && config.channelConfiguration != 0) {
        if (in.readBit())    // dependsOnCoreCoder
            in.skipBits(14); // coreCoderDelay
        in.skipBits(1);      // extensionFlag
        readSyncExtensions(in, config);
    }
    return config;
}

} // namespace

std::optional<ML_AudioFormat> ML_AudioFormat::fromConfiguration(std::span<const uint8_t> configuration)
{
    UT_BitReader in(configuration);
    const Configuration config = readConfiguration(in);
    const int rate = config.sbrRate.value_or(config.coreRate);
    if (in.isAtEnd() || rate < kLowestRate || rate > kHighestRate)
        return std::nullopt;

    // SBR at a higher rate doubles a frame: 1024 samples at a core rate of 22050 become 2048 at
    // 44100. With equal rates the length stays.
    const int frames = config.frameLength * (rate > config.coreRate ? 2 : 1);
    // Parametric stereo makes two channels out of one, and more than two are mixed down.
    const bool isMono = config.channelConfiguration == 1 && !config.parametricStereo;
    return ML_AudioFormat{rate, isMono ? 1 : 2, std::min(frames, rate / kLeastBlocksPerSecond)};
}
