#pragma once

#include "general/os/OS_Library.h"
#include "general/util/UT_Decoder.h"
#include "tests/support/media/FakeDelivery.h"

#include <tuple>

/// Hands out each unit as it came, and refuses one that begins with kBadUnit. It takes the place of the
/// text-scene decoder, so any stream made by echoStream() gets one.
class EchoDecoder final : public UT_Decoder {
public:
    static constexpr uint8_t kBadUnit = 0xFF;
    /// A property that gives the decoder itself.
    static constexpr uint32_t kSelf = 100;

    OS_Status open(const ML_DecoderOpenParams& given) override
    {
        params = given;
        info.assign(specificInfo(given).begin(), specificInfo(given).end());
        return info == Bytes{kBadUnit} ? kBadDecoderSpecificInfo : kOk;
    }

    OS_Status decode(double time, uint32_t flag, UT_DecodedUnit& decoded) override
    {
        UT_AccessUnit unit;
        OS_TRY(fetch(time, flag, unit));
        return decodeBuffer(toSeconds(unit.cts), unit.data, decoded);
    }

    OS_Status decodeBuffer(double time, std::span<const uint8_t> data, UT_DecodedUnit& decoded)
    {
        m_last.assign(data.begin(), data.end());
        decoded = {time, m_last.data(), static_cast<uint32_t>(m_last.size())};
        return m_last.at(0) == kBadUnit ? kDecoderError : kOk;
    }

    OS_Status getProperty(uint32_t id, UT_PropertyReply reply) override
    {
        return id == kSelf ? reply.give<EchoDecoder*>(this) : kUnknownProperty;
    }

    static const EchoDecoder& of(auto& holder)
    {
        EchoDecoder* self = nullptr;
        std::ignore = holder.getProperty(kSelf, &self, sizeof(self), nullptr);
        return *self;
    }

    ML_DecoderOpenParams params{};
    Bytes info;

private:
    Bytes m_last;
};

inline FakeStream echoStream(uint16_t id, uint16_t clock = 0)
{
    [[maybe_unused]] static const OS_Status registered =
        OS_registerInternalLibrary("lmsmp4wrl", "ML_WRLDecoder_Setup", UT_Decoder::setUp<EchoDecoder>);
    return {id, OD_StreamType::kSceneDescription, OD_ObjectType::kTextScene, clock};
}
