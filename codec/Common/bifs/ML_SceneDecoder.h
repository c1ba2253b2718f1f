#pragma once

#include "codec/Common/bifs/BI_Config.h"
#include "general/scenegraph/commands/SG_Frame.h"
#include "general/util/UT_Decoder.h"

#include <string>

/// What the binary and the text scene decoder share: the configuration as read-only properties, and frames
/// as results.
class ML_SceneDecoder : public UT_Decoder {
public:
    OS_Status getProperty(uint32_t id, UT_PropertyReply reply) final
    {
        switch (id) {
        case kPropertyPixelMetric: return reply.give<uint16_t>(m_config.pixelMetric);
        case kPropertyHasSize: return reply.give<uint16_t>(m_config.hasSize);
        case kPropertySceneWidth: return reply.give<int32_t>(m_config.pixelWidth);
        case kPropertySceneHeight: return reply.give<int32_t>(m_config.pixelHeight);
        default: return kUnknownProperty;
        }
    }

    OS_Status setProperty(uint32_t id, std::span<const std::byte> value) final
    {
        if (id == kPropertyStreamURL) {
            const char* url = nullptr;
            OS_TRY(UT_readProperty(value, url));
            m_streamURL = url ? url : "";
            return kOk;
        }
        return id >= kPropertyPixelMetric && id <= kPropertySceneHeight ? kPropertyReadOnly
                                                                        : kUnknownProperty;
    }

protected:
    /// The caller takes the result back as an `SG_Frame*`, and owns it.
    static OS_Status handOver(std::unique_ptr<SG_Frame> frames, double time, UT_DecodedUnit& decoded)
    {
        decoded = {.time = time, .data = frames.release()};
        return kOk;
    }

    BI_Config m_config;
    /// Where the stream comes from, for messages about its content; empty for the scene that the host
    /// opened, which the host names itself.
    std::string m_streamURL;
};
