#pragma once

#include "general/util/UT_InputStream.h"
#include "player/dmif/DL_VideoSize.h"
#include "player/dmif/local/DL_LocalSession.h"

#include <optional>

/// One local file that holds one elementary stream (a text scene, a JPEG image or an MMF file), presented as
/// a single channel with ES_ID 1 under a made-up object descriptor.
///
/// It keeps no play state of its own, and passes each request on to the channel in whatever order they come.
class DL_ESSession final : public DL_LocalSession {
public:
    explicit DL_ESSession(std::string url) : DL_LocalSession({std::move(url)}) {}

    void closeChannel(DL_Channel& channel) override;
    void play(double start, double end, bool reposition) override;
    void pause() override;
    void deinit() override;

    double getDuration() const override { return -1.0; }
    /// A JPEG picture's size, from its frame header, so that it can be refused before it is decoded.
    bool detectVideoSize(uint32_t& width, uint32_t& height) override;
    std::unique_ptr<DL_Session> clone() const override { return std::make_unique<DL_ESSession>(getURL()); }

private:
    OS_Status open() override;
    OS_Status makeDescriptor(const UT_StreamInfo& stream);

    std::optional<DL_VideoSize> m_pictureSize;
};
