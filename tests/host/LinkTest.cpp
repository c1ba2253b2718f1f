#include "host/Link.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Where a link leads, as a browser resolves a reference (RFC 3986) and names a frame (HTML), with what the
// command line takes; a network presentation reaches no local file.
TEST(Link, ResolvesAgainstThePresentationPlaying)
{
    struct Case {
        const char* url;
        const char* target;
        const char* current;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"b.wrl", nullptr, "a.wrl", "b.wrl"},
        {"b.wrl", nullptr, "scenes/a.wrl", "scenes/b.wrl"},
        {"../b.wrl#start", "", "scenes/deep/a.wrl", "scenes/b.wrl"},
        {"x/./y/../b%20c.wrl", nullptr, "/s/a.wrl", "/s/x/b c.wrl"},
        {"/elsewhere/b.mp4", nullptr, "scenes/a.wrl", "/elsewhere/b.mp4"},
        {"file:b.wrl", nullptr, "scenes/a.wrl", "scenes/b.wrl"},
        {"file:///s/b.wrl", nullptr, "a.wrl", "file:///s/b.wrl"},
        {"b.wrl", nullptr, "file:///s/a%20b/a.wrl", "/s/a b/b.wrl"},
        {"./rtsp:x.wrl", nullptr, "a.wrl", "./rtsp:x.wrl"}, // a file, not a URL
        {"RTSP://127.0.0.1:8554/b", nullptr, "a.wrl", "RTSP://127.0.0.1:8554/b"},
        {"b.sdp", nullptr, "rtsp://h:8554/d/a.sdp?x=1", "rtsp://h:8554/d/b.sdp"},
        {"../e/./b", nullptr, "rtsp://h/d/f/a", "rtsp://h/d/e/b"},
        {"../../../b", nullptr, "rtsp://h/d/a", "rtsp://h/b"},
        {"/b", nullptr, "rtsp://h/d/a", "rtsp://h/b"},
        {"//g:9/b", nullptr, "rtsp://h/d/a", "rtsp://g:9/b"},
        {"b", nullptr, "rtsp://h", "rtsp://h/b"},
        // What a presentation from elsewhere would read of this machine.
        {"file:///etc/passwd", nullptr, "rtsp://h/a", std::nullopt},
        {"file:passwd", nullptr, "rtsp://h/a", std::nullopt},
        // Stays in the scene playing.
        {"", nullptr, "a.wrl", std::nullopt},
        {"#middle", nullptr, "a.wrl", std::nullopt},
        // Not what the player opens.
        {"http://h/b.wrl", nullptr, "a.wrl", std::nullopt},
        {"javascript:go()", nullptr, "a.wrl", std::nullopt},
        {"//h/b.wrl", nullptr, "a.wrl", std::nullopt},
        {"b%00.wrl", nullptr, "a.wrl", std::nullopt},
        {"b%0a.wrl", nullptr, "a.wrl", std::nullopt},
        {"rtsp://h/b RTSP/1.0\r\nRequire: x", nullptr, "a.wrl", std::nullopt},
        // Frames: the one that holds the link and those around it are this window.
        {"b.wrl", "target=_self", "a.wrl", "b.wrl"},
        {"b.wrl", "_TOP", "a.wrl", "b.wrl"},
        {"b.wrl", "target=_parent", "a.wrl", "b.wrl"},
        {"b.wrl", "description=The next", "a.wrl", "b.wrl"},
        {"b.wrl", "target=_blank", "a.wrl", std::nullopt},
        {"b.wrl", "target=side", "a.wrl", std::nullopt},
        {"b.wrl", "side", "a.wrl", std::nullopt},
    };
    for (const auto& [url, target, current, expected] : cases)
        EXPECT_EQ(resolveLink(url, target, current), expected) << url << " from " << current;
}

} // namespace
