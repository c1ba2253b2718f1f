#pragma once

#include "decoders/common/ML_Codec.h"
#include "general/util/UT_Decoder.h"

/// Marks the one function that a plug-in exports.
#define ML_PLUGIN_ENTRY extern "C" __attribute__((visibility("default")))

/// The base of the plug-ins: a decoder over one libavcodec codec.
class ML_CodecDecoder : public UT_Decoder {
public:
    OS_Status stop() override
    {
        m_codec.flush();
        return kOk;
    }

    OS_Status getProperty(uint32_t id, UT_PropertyReply reply) override
    {
        switch (id) {
        case kPropertyBuildText: return reply.give<const char*>("libavcodec");
        case kPropertyBuildNumber: return reply.give<uint32_t>(AV_VERSION_MAJOR(avcodec_version()));
        default: return kUnknownProperty;
        }
    }

    OS_Status setProperty(uint32_t id, std::span<const std::byte> value) override
    {
        if (id != kPropertyInterruptCheck)
            return kUnknownProperty;
        return UT_readProperty(value, m_interruptCheck);
    }

protected:
    /// Whether the player has been told that the process is to end; a plug-in has its own copy of the
    /// library's code, whose signal flag nobody sets, so it asks the player.
    [[nodiscard]] bool isInterrupted() const { return m_interruptCheck && m_interruptCheck() != 0; }

    ML_Codec m_codec;

private:
    ML_InterruptCheck m_interruptCheck = nullptr;
};
