/*
 * Feeds session descriptions to the SDP parser as text and checks what the session and its media
 * report afterwards. Lines before the first "m=" describe the session, and later ones the medium
 * they follow, which falls back on the session's address and range where it has none. An address
 * set before parsing gives way to one in the text unless that is null. Sloppy input is mostly
 * tolerated, but an excess of media is refused.
 */
#include "player/dmif/net/DL_SDPParser.h"
#include "player/dmif/net/DL_SDPSessionDescription.h"
#include "tests/support/Environment.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

namespace {

TEST(SDP, ReadsSessionAndMedia)
{
    DL_SDPSessionDescription session;
    // Line endings are mixed, one line is indented and another has no type; none of this may stop
    // the parsing.
    ASSERT_EQ(session.parseText("v=0\r\n"
                                "s=A name\n"
                                " c=IN IP4 239.1.2.3/127/3\r"
                                "a=Control:\"*\"\r\n"
                                "a=range:npt=1.5-20\r\n"
                                "a=isma-compliance: 1 , 1.0 , 2.5\r\n"
                                "a=mpeg4-iod:\"data:application/other;base64,AAAA\"\r\n"
                                "a=x-mpeg4-iod:\"data:APPLICATION/mpeg4-iod;base64,AgEA\"\r\n"
                                "a=rtpmap:96 misplaced\r\n"
                                "no line of any type\r\n"
                                "m=video 49170/2 RTP/AVP 96 97\r\n"
                                "a=fmtp:96 too=early\r\n"
                                "a=rtpmap:96 MP4V-ES\r\n"
                                "a=rtpmap:97 mpeg4-generic/48000/2\r\n"
                                "a=fmtp:97  mode=AAC-hbr; config=1190\r\n"
                                "a=control:trackID=1\r\n"
                                "a=mp4-esid:201\r\n"
                                "a=fecscheme:2\r\n"
                                "a=x-quorvan-verid:0102030405f\r\n"
                                "a=recvonly\r\n"
                                "m=audio 0 RTP/AVP 98\r\n"
                                "c=IN IP4 0.0.0.0\r\n"
                                "a=range:clock=19961108T143720Z-\r\n"
                                "m=text 0 RTP/AVP 99\r\n"),
              kOk);
    EXPECT_EQ(session.getName(), "A name");
    EXPECT_EQ(session.getControl(), "*");
    EXPECT_EQ(session.getRangeEnd(), 20.0);
    // The first IOD attribute has a foreign media type and is passed over; the second counts,
    // whatever the case of its type.
    EXPECT_EQ(session.getIOD(), fromHex("02 01 00"));
    // A version keeps its major number in the upper 16 bits and its minor in the lower: 2.5
    // becomes 0x20005.
    EXPECT_EQ(session.getIsmaCompliance().value().lowestVersion, 0x10000u);
    EXPECT_EQ(session.getIsmaCompliance().value().authoredVersion, 0x20005u);
    EXPECT_EQ(session.getAttributes().lookup("RTPMAP"), "96 misplaced");
    ASSERT_EQ(session.getMediaCount(), 2u);

    const DL_SDPMediaDescription& video = *session.getMedia(0);
    EXPECT_EQ(session.findMediaByControl("TRACKid=1"), &video);
    EXPECT_EQ(std::tuple(video.getMediaType(), video.getPort(), video.getPortCount(), video.getProtocol(),
                         video.getPayloadType()),
              std::tuple("video", 49170u, 2u, "RTP/AVP", 96u));
    EXPECT_EQ(std::tuple(video.getConnectionAddress(), video.getTTL(), video.getRangeEnd()),
              std::tuple("239.1.2.3", 127u, 20.0));
    // The eleven digits of the version are read in pairs, 01 02 03 04 05, without the odd f; the
    // low 32 bits remain.
    EXPECT_EQ(std::tuple(video.getESID(), video.getFecScheme(), video.getVersionId()),
              std::tuple(201u, 2u, 0x02030405u));
    EXPECT_EQ(video.getAttributes().lookup("recvonly"), "");
    EXPECT_EQ(video.findRtpMap("mp4v-es")->clockRate, 0u);
    // An fmtp line counts only after the rtpmap it belongs to, so "too=early" is not attached.
    EXPECT_EQ(video.findRtpMap("mp4v-es")->fmtp, "");
    EXPECT_EQ(video.findRtpMap("MPEG4-GENERIC")->clockRate, 48000u);
    EXPECT_EQ(video.findRtpMap("MPEG4-GENERIC")->fmtp, "mode=AAC-hbr; config=1190");

    const DL_SDPMediaDescription& audio = *session.getMedia(1);
    // A null address of the medium's own does hide the session's, and a range in clock time leaves
    // the end unknown, -1, instead of the session's 20.
    EXPECT_EQ(std::tuple(audio.getConnectionAddress(), audio.getTTL(), audio.getRangeEnd()),
              std::tuple("0.0.0.0", 0u, -1.0));
}

TEST(SDP, KeepsTheServerAddressAgainstANullOne)
{
    for (const auto& [line, address] : {std::pair("c=IN IP4 0.00.0.0", "server"),
                                        {"c=IN IP4 ", "server"},
                                        {"c=IN IP4 0.0.0.1", "0.0.0.1"},
                                        {"c=IN IP4 0.0.0", "0.0.0"}}) {
        DL_SDPSessionDescription session;
        session.setConnectionAddress("server");
        ASSERT_EQ(session.parseText(line), kOk);
        EXPECT_EQ(session.getConnectionAddress(), address) << line;
    }
}

TEST(SDP, WarnsOfAnUnclosedQuote)
{
    // Must exist before the parsing, whose warning it captures; the value itself is kept.
    const LogCapture log;
    DL_SDPSessionDescription session;
    ASSERT_EQ(session.parseText("a=control:\"track"), kOk);
    EXPECT_EQ(session.getControl(), "track");
    EXPECT_TRUE(log.contains("Failed to find quote at end of SDP attribute value"));
}

TEST(SDP, RefusesEndlessMedia)
{
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "m=\n";
    // A mere 300000 bytes would ask for 100000 media, so the number of media is limited, not just
    // the length of the text.
    EXPECT_EQ(DL_SDPSessionDescription().parseText(text), kNotImplemented);
}

} // namespace
