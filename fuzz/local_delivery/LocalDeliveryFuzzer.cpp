// The input is a movie description, a URL file or an MMF file, according to its first byte. It is opened in a
// private folder, beside a few small media files that it may name, and then played, skipped and drained.

#include "general/util/UT_BitReader.h"
#include "general/util/UT_Text.h"
#include "player/media/od/OD_ODDecoder.h"
#include "tests/support/delivery/Delivery.h"

#include <cstdio>
#include <cstdlib>

namespace {

struct Folder : TempDir {
    Folder()
    {
        write("s.wrl", "BIFSConfig {} Group {}");
        write("v", makeMMF(10, {1, 2}, {{0, 0, true, {1}}, {5, 5, false, {2}}, {10, 10, true, {3}}}));
        write("m.mtx", R"(<mp4movie><track id="1"><media src="v"/></track></mp4movie>)");
    }
};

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

/// Pulls as a late decoder does, asking for a skip at every unit. This must end.
void drain(DL_Channel& channel)
{
    for (DL_Packet* unit = nullptr; channel.nextAccessUnit(unit) == kOk; channel.releaseAccessUnit(unit)) {
        int64_t newTime = 0;
        static_cast<void>(channel.skipToRandomAccessPoint(unit->DTS + channel.getTimeScale(), newTime));

        UT_BitReader reader(unit->payload());
        OD_ODCommandList commands;
        static_cast<void>(OD_ODDecoder::parseCommands(reader, unit->PayloadLength, commands));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Folder folder;
    const std::string_view text = UT_asText({data, size});
    const char* name = text.starts_with('<') ? "input.mtx" : text.starts_with('u') ? "input.m4e" : "input";
    if (name != std::string_view("input") && !staysInFolder(text))
        return 0;
    std::remove(folder.path("input-idx").c_str());
    folder.write(name, text);

    Presentation presentation(folder.url(name));
    if (presentation.initStatus() != kOk)
        return 0;
    OD_ObjectDescriptor iod;
    static_cast<void>(OD_ODDecoder::parseObjectDescriptor(presentation.iodBytes(), iod));

    for (const uint32_t esId : presentation.channelIDs())
        presentation.attach(esId);
    for (const double start : {0.0, 0.7}) {
        if (presentation.play(start).result != kOk)
            return 0;
        for (size_t i = 0; DL_Channel* channel = presentation->getChannelAt(i); ++i)
            drain(*channel);
        if (presentation.pause() != kOk)
            std::abort();
    }
    return 0;
}
