// Plays a text scene on a small frame: draws a few frames, and presses and drags the pointer between them.
// The scene finds an image "image.jpg" beside it, and itself as "scene.wrl". The parser traces to standard
// output and standard error, so run this with -close_fd_mask=3.

#include "tests/support/Environment.h"
#include "tests/support/presenter/Stage.h"

#include <algorithm>

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 140; // Just enough for a rectangle to hide others.

const TempDir& prepareFolder()
{
    static const ScopedConfig unthreaded("media.threadedDecoder", "false");
    static const TempDir folder;
    static const std::string image = folder.write("image.jpg", readFile(sourcePath("examples/fractal.jpg")));
    return folder;
}

void play(Stage& stage)
{
    using Type = AV_Event::Type;
    constexpr struct {
        Type type;
        int x, y; ///< From the centre.
        double time;
    } kSteps[] = {{Type::kMove, 2, 2, 0.1},     {Type::kPress, 2, 2, 0.4},   {Type::kDrag, 30, -20, 0.9},
                  {Type::kRelease, 30, -20, 1}, {Type::kMove, -50, 40, 1.7}, {Type::kPress, -50, 40, 60}};

    std::ignore = stage.display.resize(kWidth, kHeight);
    for (const auto& [type, x, y, time] : kSteps) {
        stage.mouse(type, kWidth / 2 + x, kHeight / 2 + y);
        stage.at(time);
        // Curves are filled in another way at low quality.
        if (type == Type::kRelease)
            stage.display.setHighQuality(false);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Keeps the scene off the network.
    std::string text(data, data + size);
    std::erase(text, '\\');
    if (text.find("://") != std::string::npos)
        return 0;

    try {
        Stage stage(Stage::File{prepareFolder().write("scene.wrl", {data, size})});
        play(stage);
    } catch (const std::runtime_error&) {
        // The player has refused the scene with a status.
    }
    return 0;
}
