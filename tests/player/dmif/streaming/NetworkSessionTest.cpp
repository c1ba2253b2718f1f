#include "general/util/UT_Properties.h"
#include "tests/support/delivery/Delivery.h"
#include "tests/support/net/StreamClip.h"

#include <gtest/gtest.h>

TEST(NetworkSession, DeliversTheClipOverEachTransport)
{
    const StreamClip clip({.seconds = 2});
    const std::vector<StreamClip::Sample> samples = clip.samples("v");
    for (const char* protocol : {"udp", "tcp", "http"}) {
        SCOPED_TRACE(protocol);
        const GStreamerServer server(clip);
        UT_Properties properties;
        properties.setString("network.protocol", protocol);
        Presentation presentation(server.url(), &properties);
        ASSERT_EQ(presentation.initStatus(), kOk);
        EXPECT_EQ(presentation.channelIDs(), (std::vector<uint32_t>{1, 2, 201, 101}));
        EXPECT_EQ(presentation->getDuration(), 2.0);

        DL_ChannelSetup setup;
        setup.maxBitrate = 4'000'000;
        setup.bufferTime = 5.0f;
        setup.margin = 0.01f;
        DL_Channel& video = presentation.attach(StreamClip::kVideoESID, setup);
        presentation.attach(StreamClip::kAudioESID, setup);
        ASSERT_EQ(presentation.play(0.0).result, kOk);

        std::vector<Unit> units;
        const auto hasAllButTheLast = [&] {
            for (Unit& unit : pullUnits(video))
                units.push_back(std::move(unit));
            return units.size() == samples.size() - 1;
        };
        ASSERT_TRUE(waitUntil(hasAllButTheLast, std::chrono::seconds(15))) << units.size();
        for (size_t i = 0; i < units.size(); ++i)
            EXPECT_TRUE(units[i].bytes == samples[i].bytes) << "unit " << i;
    }
}
