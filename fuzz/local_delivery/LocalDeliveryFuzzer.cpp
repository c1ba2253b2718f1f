// The input is a movie description, a URL file, a JPEG image, an MP4 file or an MMF file, according to its
// first bytes. It is opened in a private folder, beside a few small media files that it may name. First its
// channels are played, skipped and drained; then the media layer plays it, with every decoder.

#include "codec/Common/bifs/BI_Decoders.h"
#include "general/os/OS_Library.h"
#include "general/os/OS_Text.h"
#include "general/scenegraph/commands/SG_Frame.h"
#include "general/util/UT_BitReader.h"
#include "general/util/UT_Text.h"
#include "player/media/od/OD_ODDecoder.h"
#include "tests/support/delivery/Delivery.h"
#include "tests/support/media/PlayingFile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <tuple>

namespace {

constexpr std::array kStartTimes{0.0, 0.7};

/// Samples may overlap, so a small MP4 file can hold millions.
constexpr size_t kMaxUnits = 2000;

struct Folder : TempDir {
    Folder()
    {
        write("s.wrl", "BIFSConfig {} Group {}");
        write("v", makeMMF(10, {1, 2}, {{0, 0, true, {1}}, {5, 5, false, {2}}, {10, 10, true, {3}}}));
        write("m.mtx", R"(<mp4movie><track id="1"><media src="v"/></track></mp4movie>)");

        registerBIFSDecoder();
        std::ignore = OS_registerInternalLibrary("lmsmp4wrl", "ML_WRLDecoder_Setup", ML_WRLDecoder_Setup);
    }
};

const char* nameFor(std::string_view input)
{
    if (input.starts_with('<'))
        return "input.mtx";
    if (input.starts_with('u'))
        return "input.m4e";
    if (input.starts_with('\xFF'))
        return "input.jpg";
    return input.substr(0, 8).ends_with("ftyp") ? "input.mp4" : "input";
}

/// Opening an MMF file writes an index beside it, so the input must not name anything outside the folder, and
/// the fuzzer has no business on the network.
bool staysInFolder(std::string_view text)
{
    const auto isSlashInName = [&](size_t at) {
        return text[at] == '/' && !(at > 0 && text[at - 1] == '<') && !text.substr(at).starts_with("/>");
    };
    for (size_t at = 0; at < text.size(); ++at) {
        if (isSlashInName(at))
            return false;
    }
    return text.find_first_of(":\\") == std::string_view::npos && text.find("&#") == std::string_view::npos;
}

/// The descriptors of a binary file can hold URLs too.
bool mayReachNetwork(std::string_view bytes)
{
    for (; !bytes.empty(); bytes.remove_prefix(1)) {
        if (OS_startsWithIgnoreCase(bytes, "rtsp:") || OS_startsWithIgnoreCase(bytes, ".sdp"))
            return true;
    }
    return false;
}

/// Pulls as a late decoder does, asking for a skip at every unit. Tells whether the channel ran dry.
bool drain(DL_Channel& channel)
{
    for (size_t count = 0; count < kMaxUnits; ++count) {
        DL_Packet* unit = nullptr;
        if (channel.nextAccessUnit(unit) != kOk)
            return true;
        int64_t newTime = 0;
        const int64_t later = std::min(unit->DTS, INT64_MAX - UINT32_MAX) + channel.getTimeScale();
        std::ignore = channel.skipToRandomAccessPoint(later, newTime);

        UT_BitReader reader(unit->payload());
        OD_ODCommandList commands;
        std::ignore = OD_ODDecoder::parseCommands(reader, unit->PayloadLength, commands);
        channel.releaseAccessUnit(unit);
    }
    return false;
}

/// Tells whether the presentation opens and is short.
bool deliver(const std::string& url)
{
    Presentation presentation(url);
    if (presentation.initStatus() != kOk)
        return false;

    for (const uint32_t esId : presentation.channelIDs()) {
        if (!presentation->getChannel(esId)->isAttached())
            presentation.attach(esId);
    }
    bool isShort = true;
    for (const double start : kStartTimes) {
        if (presentation.play(start).result != kOk)
            break;
        for (size_t i = 0; DL_Channel* channel = presentation->getChannelAt(i); ++i)
            isShort &= drain(*channel);
        if (presentation.pause() != kOk)
            std::abort();
    }
    return isShort;
}

/// A host waits for this without a limit, so it must end: each step opens one more level of children.
void startAndWait(ML_MediaObject& root, ML_MediaObject& media, double time)
{
    media.play(time, -1.0, 1.0f, false);
    media.start();
    media.restart();
    for (int steps = 0; media.getPlayStatus() == kNotReady; ++steps) {
        if (steps > 2 * ML_MediaObject::kMaxDepth)
            std::abort();
        root.step(ML_MediaObject::kOwnClock);
    }
}

/// Reads the last byte of a result, for the sanitizer to judge.
void decode(ML_MediaObject& media, double time)
{
    UT_DecodedUnit unit;
    if (media.decode(time, unit) != kOk)
        return;
    if (media.getStreamType() == OD_StreamType::kSceneDescription)
        const std::unique_ptr<SG_Frame> frame(static_cast<SG_Frame*>(unit.data));
    else if (unit.size > 0)
        std::ignore = static_cast<const volatile uint8_t*>(unit.data)[unit.size - 1];
}

/// Plays the object and the first few descriptors below it, as a scene that shows them all would.
void play(ML_MediaObject& root, ML_MediaObject& media, double start, int levels)
{
    constexpr int kLastDescriptor = 6;
    startAndWait(root, media, start);
    for (const double time : {start, start + 0.1, start + 2.0})
        decode(media, time);
    for (int id = 1; id <= kLastDescriptor && levels > 0; ++id) {
        if (ML_MediaHandle child; media.openChild("od:" + std::to_string(id), child) == kOk)
            play(root, *child, start, levels - 1);
    }
    media.stop();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Folder folder;
    const std::string_view text = UT_asText({data, size});
    const std::string_view name = nameFor(text);
    if (name == "input.mtx" || name == "input.m4e" ? !staysInFolder(text) : mayReachNetwork(text))
        return 0;
    std::remove(folder.path("input-idx").c_str());
    folder.write(name, text);
    if (!deliver(folder.url(name)))
        return 0;

    const ML_MediaHandle root = ML_MediaObject::openURL(folder.url(name), nullptr);
    for (const double start : kStartTimes)
        play(*root, *root, start, 2);
    return 0;
}
