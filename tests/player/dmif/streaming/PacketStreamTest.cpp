// A host that hands over the packets which GStreamer's payloaders make of a clip.

#include "general/util/UT_Numbers.h"
#include "general/util/UT_Text.h"
#include "player/dmif/DL_SessionFactory.h"
#include "tests/player/dmif/streaming/SessionRig.h"
#include "tests/player/dmif/streaming/Viewer.h"

#include <map>

namespace {

using Headers = std::map<std::string, std::string>;

// Stands in for a host behind the DL_PacketSource callbacks. It hands its packets out in order,
// lends each payload until the handle comes back, and counts both directions. The callbacks
// receive the address of this object, so it must stay where it is and outlive the session's use of
// it.
class PacketSource : public DL_PacketSource {
public:
    // The callbacks are lambdas without captures, which convert to plain function pointers. They
    // find the object through self, so context can stay null.
    explicit PacketSource(Headers headers)
        : DL_PacketSource{
            .context = nullptr,
            .getHeader = [](DL_PacketSource* self, const char* name) { return of(self).header(name); },
            .getMediaTime = [](DL_PacketSource*) { return int64_t{1234}; },
            .readPacket = [](DL_PacketSource* self, auto... results) { return of(self).read(results...); },
            .releasePacket = [](DL_PacketSource* self, void* handle) { of(self).release(handle); }},
          m_headers(std::move(headers))
    {}

    // Runs after the sessions have let go of the source, which is why the tests declare it before
    // the Presentation or Viewer. Packets that were read but not delivered count too.
    ~PacketSource() { EXPECT_EQ(m_released, m_read) << "every packet comes back"; }

    /// Adds the "video" or "audio" track, and the format parameters that go with it.
    void load(const StreamClip& clip, const std::string& track, const char* payloader)
    {
        const std::string url = "rtp://127.0.0.1:9";
        // Describing one track alone makes the first a=fmtp: line in the text the right one. The
        // address only fills in the description.
        const std::string sdp = track == "video" ? clip.describe(url, "") : clip.describe("", url);
        // Skips the payload number and keeps the rest of the line: "a=fmtp:96 config=00" would
        // give "config=00".
        const size_t start = sdp.find(' ', sdp.find("a=fmtp:")) + 1;
        m_headers["formatParameters"] = sdp.substr(start, sdp.find('\r', start) - start);

        // Each packet follows its length (RFC 4571).
        const std::string framed =
            runCommand(UT_format("gst-launch-1.0 -q filesrc location=%s ! qtdemux name=d d.%s_0 ! %s "
                                 "timestamp-offset=0 ! rtpstreampay ! fdsink",
                                 clip.path().c_str(), track.c_str(), payloader))
                .output;
        for (std::span<const uint8_t> rest = UT_asBytes(framed); !rest.empty();) {
            const std::span<const uint8_t> packet = rest.subspan(2, UT_loadBigEndian<uint16_t>(rest));
            // Reads the fixed RTP header: the timestamp is in bytes 4 to 7, the marker is the top
            // bit of byte 1, and the payload starts at byte 12. With payload type 96, byte 1 is
            // 0xE0 with the marker and 0x60 without. A header with extra fields would leave them
            // in the payload.
            m_packets.push_back({UT_loadBigEndian<uint32_t>(packet.subspan(4)), packet[1] >= 0x80,
                                 Bytes(packet.begin() + 12, packet.end())});
            rest = rest.subspan(2 + packet.size());
        }
    }

    // Adds a whole unit in one marked packet. The unit must not be empty, as release() takes an
    // empty payload for one that was released before.
    void add(int64_t time, Bytes unit) { m_packets.push_back({time, true, std::move(unit)}); }
    [[nodiscard]] size_t size() const { return m_packets.size(); }

    std::unique_ptr<DL_Session> makeSession()
    {
        std::unique_ptr<DL_Session> session;
        EXPECT_EQ(DL_CreatePacketStreamSession("name", *this, session), kOk);
        return session;
    }

private:
    struct Packet {
        int64_t time;
        bool marker;
        Bytes payload;
    };

    // The cast holds because the callbacks are installed only by this class's constructor.
    static PacketSource& of(DL_PacketSource* self) { return *static_cast<PacketSource*>(self); }

    // Null tells the session that a header is absent. Otherwise the text still belongs to
    // m_headers.
    const char* header(const char* name) const
    {
        const auto found = m_headers.find(name);
        return found == m_headers.end() ? nullptr : found->second.c_str();
    }

    OS_Status read(int64_t* time, const uint8_t** payload, uint32_t* length, uint16_t* marker, void** handle)
    {
        if (m_read == m_packets.size())
            return kNoData;
        // The handle is the address of this element, so no packet may be added once reading has
        // begun: a growing vector would move the elements and leave the handles dangling.
        Packet& packet = m_packets[m_read++];
        *time = packet.time;
        *payload = packet.payload.data();
        *length = static_cast<uint32_t>(packet.payload.size());
        *marker = packet.marker;
        *handle = &packet;
        return kOk;
    }

    /// Frees the payload, so that a sanitizer sees any later use.
    void release(void* handle)
    {
        // The exchange leaves an empty payload behind and destroys the old one at the end of the
        // statement. A second release would find it empty.
        EXPECT_FALSE(std::exchange(static_cast<Packet*>(handle)->payload, {}).empty()) << "released twice";
        ++m_released;
    }

    Headers m_headers;
    std::vector<Packet> m_packets;
    size_t m_read = 0;
    size_t m_released = 0;
};

// The duration counts in the time scale: 180000 / 90000 is the 2.0 seconds expected below.
const Headers kVideoHeaders{{"mimeType", "VIDEO/MP4V-ES"}, {"timeScale", "90000"}, {"duration", "180000"}};

/// The ES descriptor that the object-descriptor stream announces under a descriptor's id.
OD_ESDescriptor announced(Presentation& presentation, uint32_t odId)
{
    const std::vector<Unit> updates = pullUnits(presentation.attach(2));
    EXPECT_EQ(updates.at(0).bytes.size(), 29u);
    OD_ODSet set;
    applyODUnit(updates.at(0).bytes, set);
    const OD_ObjectDescriptor* od = set.findOD(odId);
    // Without a matching descriptor the result is a default one, so the caller's comparison of ids
    // fails instead of a null pointer being read.
    return od ? od->getESDs().front() : OD_ESDescriptor();
}

TEST(PacketStream, DeliversVideoWhosePacketsHoldSeveralPictures)
{
    const StreamClip clip({.source = "testsrc", .seconds = 2, .encoder = ""});
    const std::vector<StreamClip::Sample> samples = clip.samples("v");
    PacketSource source(kVideoHeaders);
    source.load(clip, "video", "rtpmp4vpay mtu=4000");
    // With fewer packets than pictures, at least one packet must hold several. Otherwise the test
    // would pass without trying the case it is for.
    ASSERT_LT(source.size(), samples.size());

    Presentation presentation(*source.makeSession());
    ASSERT_EQ(presentation.initStatus(), kOk);
    EXPECT_EQ(presentation.iodBytes().size(), 55u);
    EXPECT_EQ(presentation.iod().getESDCount(), 2u);
    // Channels 1 and 2 carry the scene and object descriptors. The media stream gets 3 here
    // because the headers have no esid.
    EXPECT_EQ(presentation.channelIDs(), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(presentation->getDuration(), 2.0);
    EXPECT_EQ(announced(presentation, 20).ES_ID, 3);

    DL_Channel& video = presentation.attach(3);
    EXPECT_EQ(presentation.pause(), kSessionNotPlaying);
    ASSERT_EQ(presentation.play(0.0).result, kOk);
    EXPECT_EQ(presentation.play(0.0).result, kSessionAlreadyPlaying);
    EXPECT_TRUE(areSamples(pullUnits(video), samples, 3600));

    EXPECT_EQ(presentation.pause(), kOk);
    DL_Packet* unit = nullptr;
    EXPECT_EQ(video.nextAccessUnit(unit), kEndOfStream);
}

TEST(PacketStream, DeliversFragmentedAudioAndReturnsWhatWasNotTaken)
{
    const StreamClip clip({.seconds = 1});
    const std::vector<StreamClip::Sample> samples = clip.samples("a");
    PacketSource source({{"mimeType", "audio/mpeg4-generic"}, {"esid", "300"}});
    source.load(clip, "audio", "rtpmp4gpay mtu=100");

    Presentation presentation(*source.makeSession());
    ASSERT_EQ(presentation.initStatus(), kOk);
    // The headers give neither a duration nor a time scale. The result is then negative, but not
    // the -1.0 of a network session that is not open.
    EXPECT_EQ(presentation->getDuration(), -0.001);
    const OD_ESDescriptor esd = announced(presentation, 10);
    EXPECT_EQ(esd.ES_ID, 300);
    EXPECT_EQ(esd.decoderConfig.streamType, OD_StreamType::kAudio);

    DL_Channel& audio = presentation.attach(300);
    ASSERT_EQ(presentation.play(0.0).result, kOk);
    // Takes ten units and leaves the rest of the second of sound, so the source's destructor also
    // checks that untaken packets are returned.
    const std::vector<Unit> units = pullUnits(audio, 10);
    ASSERT_EQ(units.size(), 10u);
    // Looks for the first unit by its bytes, since delivery may begin at sample 0 or 1. If nothing
    // matches, the search ends at the end of the list and the next check fails.
    const auto first = std::ranges::find(samples, units.front().bytes, &StreamClip::Sample::bytes);
    ASSERT_LE(first - samples.begin(), 1) << "only the priming sample may be left out";
    EXPECT_TRUE(std::equal(units.begin(), units.end(), first,
                           [](const Unit& unit, const auto& sample) { return unit.bytes == sample.bytes; }));
}

TEST(PacketStream, LosesNothingOfALongStreamThatIsAllThereAtOnce)
{
    PacketSource source({{"mimeType", "audio/mpeg4-generic"}, {"timeScale", "1"}});
    // At a time scale of 1 these are 70 seconds of 1 MiB units, 71680 kB in all, more than twice
    // the 32000 kB to which a network channel's buffer is reduced. Time 0 on the first unit shows
    // that the oldest was not dropped to make room.
    for (int time = 0; time < 70; ++time)
        source.add(time, Bytes(1 << 20));
    Presentation presentation(*source.makeSession());
    DL_Channel& channel = presentation.attach(3);
    ASSERT_EQ(presentation.play(0.0).result, kOk);
    EXPECT_EQ(pullUnits(channel, 1).at(0).cts, 0);
}

TEST(PacketStream, RefusesHeadersThatDescribeNoStream)
{
    // Each case spoils one header. Ids 1 and 2 belong to the descriptor streams, and 65539 is
    // 65536 + 3, which would pass for the usual 3 if it were cut to 16 bits.
    const Headers cases[] = {{{"mimeType", "video/h264"}},
                             {{"timeScale", "0"}},
                             {{"esid", "1"}},
                             {{"esid", "2"}},
                             {{"esid", "65539"}}};
    for (Headers headers : cases) {
        SCOPED_TRACE(headers.begin()->second);
        // Inserting into a map keeps the keys it already has, so the case's own value stays and
        // the other headers are filled in.
        headers.insert(kVideoHeaders.begin(), kVideoHeaders.end());
        EXPECT_EQ(Presentation(*PacketSource(headers).makeSession()).initStatus(), kInternalError);
    }
    EXPECT_EQ(Presentation(*PacketSource({}).makeSession()).initStatus(), kInternalError);
    // The unchanged headers open, so each refusal in the loop is due to the one header that
    // differs.
    EXPECT_EQ(Presentation(*PacketSource(kVideoHeaders).makeSession()).initStatus(), kOk);
}

TEST(PacketStream, PlaysInTheClient)
{
    const StreamClip clip = makeSmallClip(2);
    PacketSource source(kVideoHeaders);
    source.load(clip, "video", "rtpmp4vpay");
    Viewer viewer(clip);
    ASSERT_EQ(viewer.player.call(&CL_HostBlock::openPacketStream, "name", &source), kOk);
    viewer.player.startOpened();
    EXPECT_TRUE(viewer.shows(0, 30));
    EXPECT_FALSE(viewer.log.contains("[error:")) << viewer.log.text();
}

} // namespace
