// Two scene streams, of commands in either form or of animation, that play into one scene.
//
// The input is a series of records: a byte of flags, a byte of length, and that many bytes. The first record
// of each stream is its configuration, and the others are its access units. The text parser traces to
// standard output and standard error, so run this with -close_fd_mask=3.

#include "codec/Common/bifs/BI_ConditionalPrintVisitor.h"
#include "codec/Common/bifs/BI_UpdateState.h"
#include "tests/support/Environment.h"
#include "tests/support/bifs/SceneStream.h"

#include <optional>
#include <tuple>

namespace {

constexpr uint8_t kSecondStream = 0x01;
constexpr int kTimeShift = 4;

// Flags of a configuration.
constexpr uint8_t kVersion2 = 0x02;
constexpr uint8_t kEarlyEncoder = 0x04;
constexpr uint8_t kText = 0x08;

// Flags of an access unit. Without the first it is decoded as the buffer of a Conditional is.
constexpr uint8_t kFromChannel = 0x02;
constexpr uint8_t kAfterStop = 0x04;

constexpr uint32_t kEarlyVersionId = 0x0801;

SceneStream::Options getOptions(uint8_t flags, SG_Scene& scene)
{
    return {.setup = flags & kText ? ML_WRLDecoder_Setup : ML_BIFSDecoder_Setup,
            .objectType = flags & kVersion2 ? 2U : 1U,
            .versionId = flags & kEarlyEncoder ? kEarlyVersionId : 0,
            .animatedScene = &scene};
}

void play(SceneStream& stream, const Bytes& unit, uint8_t flags, SG_Scene& scene)
{
    const double time = flags >> kTimeShift;
    if (flags & kAfterStop)
        std::ignore = stream.table()->stop(stream.table());
    if (flags & kFromChannel)
        stream.queue(unit, time);
    const auto frames = (flags & kFromChannel ? stream.decode(time) : stream.decodeBuffer(unit, time)).frame;
    for (SG_Frame* frame = frames.get(); frame; frame = frame->getNext()) {
        scene.nextCascade();
        frame->apply(scene);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The dump decodes the buffers of the Conditionals in each unit that comes from a channel.
    static const ScopedConfig config("updatedump.output", "/dev/null");
    SG_Scene scene;
    std::array<std::optional<SceneStream>, 2> streams;

    for (std::span input(data, size); input.size() >= 2;) {
        const uint8_t flags = input[0];
        const auto record = input.subspan(2, std::min<size_t>(input[1], input.size() - 2));
        input = input.subspan(2 + record.size());
        // A block of its own, so that reading past its end shows.
        const Bytes bytes(record.begin(), record.end());

        if (std::optional<SceneStream>& stream = streams[flags & kSecondStream])
            play(*stream, bytes, flags, scene);
        else
            stream.emplace(bytes, getOptions(flags, scene));
    }

    BI_UpdateState state;
    BI_ConditionalPrintVisitor printer(state);
    scene.accept(printer);
    return 0;
}
