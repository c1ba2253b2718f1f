// A command stream and an animation stream that play into one scene.
//
// The input is a series of records: a byte of flags, a byte of length, and that many bytes. The first record
// of each stream is its configuration, and the others are its access units.

#include "codec/Common/bifs/BI_ConditionalPrintVisitor.h"
#include "codec/Common/bifs/BI_UpdateState.h"
#include "tests/support/bifs/SceneStream.h"

#include <optional>

namespace {

constexpr uint8_t kSecondStream = 0x01;
constexpr uint8_t kVersion2 = 0x02;     // Of a configuration.
constexpr uint8_t kEarlyEncoder = 0x04; // Of a configuration.
constexpr int kTimeShift = 4;

constexpr uint32_t kEarlyVersionId = 0x0801;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SG_Scene scene;
    std::array<std::optional<SceneStream>, 2> streams;

    for (std::span input(data, size); input.size() >= 2;) {
        const uint8_t flags = input[0];
        const auto record = input.subspan(2, std::min<size_t>(input[1], input.size() - 2));
        input = input.subspan(2 + record.size());
        // A block of its own, so that reading past its end shows.
        const Bytes bytes(record.begin(), record.end());

        std::optional<SceneStream>& stream = streams[flags & kSecondStream];
        if (!stream) {
            stream.emplace(bytes,
                           SceneStream::Options{.objectType = flags & kVersion2 ? 2U : 1U,
                                                .versionId = flags & kEarlyEncoder ? kEarlyVersionId : 0,
                                                .animatedScene = &scene});
        } else if (const auto frame = stream->decodeBuffer(bytes, flags >> kTimeShift).frame) {
            scene.nextCascade();
            frame->apply(scene);
        }
    }

    BI_UpdateState state;
    BI_ConditionalPrintVisitor printer(state);
    scene.accept(printer);
    return 0;
}
