/*
 * Turns a string of bytes into a series of renderer calls and counts the pixels that the drawing
 * changes. One byte picks each step, and the step takes its arguments from the bytes that follow,
 * so the same script gives the same calls. Modes, texture, matrix, clip and font stay in place for
 * later steps. Drawing steps go through one function that compares the frame before and after, and
 * sorts the changes by the clip.
 */
#include "tests/support/renderer/DrawingScript.h"

#include "general/util/UT_Numbers.h"
#include "player/renderer/rasterizer/RZ_PathRasterizer.h"
#include "tests/support/renderer/MemoryRenderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>

namespace {

class Interpreter {
public:
    explicit Interpreter(std::span<const uint8_t> script) : m_script(script)
    {
        m_renderer.useFrameCoordinates();
    }

    DrawingResult run()
    {
        using Step = void (Interpreter::*)();
        constexpr Step kSteps[] = {&Interpreter::setModes,      &Interpreter::setTexture,
                                   &Interpreter::setGeometry,   &Interpreter::drawPrimitive,
                                   &Interpreter::drawImage,     &Interpreter::drawPath,
                                   &Interpreter::drawPrimitive, &Interpreter::drawOther};
        // Each turn takes at least one byte, so the loop ends. A byte of 11 picks step 3, a
        // primitive; primitives hold two of the eight places.
        while (!m_script.empty())
            (this->*kSteps[byte() % std::size(kSteps)])();
        return m_result;
    }

private:
    // A script may end in the middle of a step: the rest of its bytes read as 0, so flags are
    // false and number() gives -24.
    uint8_t byte() { return m_script.empty() ? 0 : std::exchange(m_script, m_script.subspan(1)).front(); }
    bool flag() { return byte() % 2 != 0; }
    float fraction() { return static_cast<float>(byte()) / 255; }

    /// Mostly around the frame, and now and then extreme.
    float number()
    {
        constexpr float kExtremes[] = {NAN, INFINITY, 0,     1,     39,   40,   119,
                                       120, 8000,     32767, 65536, 3e9f, 1e30f};
        // Kinds 0 to 215 give -24 to 148, a margin around the 40 x 120 frame. 216 to 251 take an
        // extreme, negated for odd kinds. The last four take any bit pattern, NaNs and denormals
        // included.
        const uint8_t kind = byte();
        if (kind < 216)
            return static_cast<float>(kind - 30) / 1.25f;
        if (kind < 252)
            return kExtremes[byte() % std::size(kExtremes)] * (kind % 2 != 0 ? -1.0f : 1.0f);
        return std::bit_cast<float>(std::array{byte(), byte(), byte(), byte()});
    }

    // A plain cast of NaN or 3e9f to int would be undefined.
    int integer() { return UT_saturate<int>(number()); }
    RE_Rectangle rectangle() { return {integer(), integer(), integer(), integer()}; }

    template <typename Draw>
    void watch(Draw draw)
    {
        const Picture before = pictureOf(m_renderer);
        draw();
        // A frame of 0 x 0 still gets its draw call, but must stop here: std::clamp with an upper
        // bound of -1 is undefined.
        if (before.pixels.empty())
            return;
        const RE_Rectangle& given = m_renderer.getClip();
        const auto column = [&](int x) { return std::clamp(x, 0, before.width - 1); };
        const auto row = [&](int y) { return std::clamp(y, 0, before.height - 1); };
        // Edges given beyond the frame are brought to its border: 200 becomes column 39 of 40.
        const RE_Rectangle clip(column(given.left()), row(given.top()), column(given.right()),
                                row(given.bottom()));
        // Pixels lie row by row: in a frame 40 wide, index 85 is column 5 of row 2.
        for (int i = 0; i < std::ssize(before.pixels); ++i) {
            if (before.pixels[i] != m_renderer.pixels()[i])
                ++(clip.contains(RE_Point{i % before.width, i / before.width}) ? m_result.changedInside
                                                                               : m_result.changedOutside);
        }
    }

    void setModes()
    {
        using Setter = void (RE_GraphicRenderer::*)(bool);
        constexpr Setter kSetters[] = {
            &RE_GraphicRenderer::setTexturing,        &RE_GraphicRenderer::setGreyTexture,
            &RE_GraphicRenderer::setModulatedTexture, &RE_GraphicRenderer::setTextureFiltering,
            &RE_GraphicRenderer::setBlending,         &RE_GraphicRenderer::setSmoothShading,
            &RE_GraphicRenderer::setAntiAliasing,     &RE_GraphicRenderer::setWideLines};
        // Bit i switches setter i, so each call sets all eight modes: 5 turns on texturing and
        // modulated texture and turns the others off.
        const unsigned modes = byte();
        for (size_t i = 0; i < std::size(kSetters); ++i)
            (m_renderer.*kSetters[i])((modes >> i & 1) != 0);
        m_renderer.setLineWidth(flag() ? number() : 4 * fraction());
    }

    void setTexture()
    {
        constexpr int kSizes[] = {0, 1, 1, 2, 3, 20, 39, 40, 60, 119, 120};
        m_textureSize = {kSizes[byte() % std::size(kSizes)], kSizes[byte() % std::size(kSizes)]};
        const int texelBytes = byte() % 4 == 0 ? 1 : 4;
        // A new vector, not a resized one, makes the heap block exactly as large as the texture,
        // so that a read past the last texel leaves the block. It is empty when a side is 0.
        m_texels = std::vector<uint8_t>(static_cast<size_t>(m_textureSize.x * m_textureSize.y * texelBytes));
        // One script byte seeds the whole texture. The sum wraps at 256, and as 37 is odd, all 256
        // values come before one repeats.
        std::ranges::generate(m_texels, [value = byte()]() mutable { return value += 37; });
        m_renderer.setTexture(m_textureSize.x, m_textureSize.y, 0, m_texels);
    }

    void setGeometry()
    {
        constexpr RE_Point kFrames[] = {{40, 120}, {40, 120}, {120, 6}, {2, 2}, {1, 1}, {0, 0}};
        switch (byte() % 8) {
        case 0: {
            const RE_Point size = kFrames[byte() % std::size(kFrames)];
            // The frame coordinates depend on the size of the frame, so they are set again after a
            // resize.
            std::ignore = m_renderer.resize(size.x, size.y);
            return m_renderer.useFrameCoordinates();
        }
        // Rotation and scaling build on the current matrix until a step restores the frame
        // coordinates.
        case 1: return m_renderer.topMatrix().rotate(0, 0, 1, number());
        case 2: return m_renderer.scale(number(), 2 * fraction(), 1);
        case 3: return m_renderer.useFrameCoordinates();
        case 4: return m_renderer.setClip(rectangle());
        // Left stays below 20 and right from 20 to 39, top below 60 and bottom from 60 to 119: an
        // ordered clip within the 40 x 120 frame.
        case 5: return m_renderer.setClip({byte() % 20, byte() % 60, 20 + byte() % 20, 60 + byte() % 60});
        default: return m_renderer.setClip({0, 0, m_renderer.getWidth(), m_renderer.getHeight()});
        }
    }

    void setColor()
    {
        // Braces evaluate from left to right, while the order of function arguments is
        // unspecified. Reading into an array first keeps a script's meaning the same under every
        // compiler.
        const float channels[] = {fraction(), fraction(), fraction(), fraction()};
        m_renderer.setColor(channels[0], channels[1], channels[2], channels[3]);
    }

    void drawPrimitive()
    {
        const auto mode = static_cast<RE_Mode>(byte() % 11);
        m_renderer.setMode(mode);
        // A quad gets exactly four vertices; other modes get 0 to 7, whether or not that completes
        // their shapes.
        for (int count = mode == RE_Mode::kQuad ? 4 : byte() % 8; count > 0; --count) {
            setColor();
            const float values[] = {flag() ? fraction() : number(), flag() ? 1 : number(), number(),
                                    number()};
            m_renderer.texCoord(values[0], values[1]);
            m_renderer.flaggedVertex(values[2], values[3], flag());
        }
        watch([this] { m_renderer.end(); });
    }

    void drawImage()
    {
        // Factor 0 takes a size from the script; 1 and 2 take the texture's own size or twice it,
        // so 20 x 39 becomes 40 x 78.
        const int factor = byte() % 3;
        const RE_Point size = factor == 0 ? RE_Point{integer(), integer()}
                                          : RE_Point{factor * m_textureSize.x, factor * m_textureSize.y};
        const RE_Point centre = flag() ? RE_Point{size.x / 2, size.y / 2} : RE_Point{integer(), integer()};
        m_renderer.pushMatrix();
        m_renderer.translate(static_cast<float>(centre.x), static_cast<float>(centre.y), 0);
        watch([&] { m_renderer.drawImage(size.x, size.y); });
        m_renderer.popMatrix();
    }

    void drawPath()
    {
        constexpr int32_t kCodes[] = {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 0, 0, 0, 3, -7};
        std::vector<int32_t> codes(byte() % 8);
        // Code 2 takes three points and any other code one, on top of a first point that one byte
        // value in eight leaves out. Codes 1, 2, 0 thus get 1 + 1 + 3 + 1 = 6 points, or 12
        // floats.
        size_t pointCount = byte() % 8 == 0 ? 0 : 1;
        for (int32_t& code : codes) {
            code = kCodes[byte() % std::size(kCodes)];
            pointCount += code == 2 ? 3 : 1;
        }
        std::vector<float> points(2 * pointCount);
        std::ranges::generate(points, [this] { return number(); });

        setColor();
        m_path.setAntialias(flag());
        m_path.setTextured(flag());
        const RE_Rectangle bounds = flag() ? rectangle() : RE_Rectangle(-30, -30, 150, 150);
        RZ_BoundingBox box(bounds.left(), bounds.top(), bounds.right(), bounds.bottom());
        RZ_PathRasterizer::growByLineWidth(m_renderer, box);
        // Bounds are set and the path painted only when filling or stroking reports success; the
        // probe below runs either way.
        if (flag() ? m_path.fillPath(m_renderer, points, codes)
                   : m_path.strokePath(m_renderer, points, codes)) {
            m_path.setBounds(m_renderer, box);
            watch([this] { m_path.paint(m_renderer); });
        }
        const RE_Point probe{integer(), integer()};
        std::ignore = m_path.contains(probe.x, probe.y);
    }

    void drawOther()
    {
        switch (byte() % 4) {
        case 0: return watch([this] { m_renderer.clear(); });
        case 1: return drawText();
        default:
            // Up to seven occluders go in before the clip list is built and then queried.
            for (int count = byte() % 8; count > 0; --count)
                m_renderer.pushOccluder(rectangle());
            m_renderer.buildClipList();
            std::ignore = m_renderer.isInClipList(m_renderer.projectBounds(number(), 1));
        }
    }

    void drawText()
    {
        // Loaded at the first text and kept for later ones; while loading gives kNoFont, each text
        // tries again.
        if (m_font == kNoFont)
            m_font = m_renderer.loadFont("arial.ttf");
        const float size = number();
        m_renderer.setFontSize(m_font, size, size);
        // The braces make a string of exactly two characters, even when one is zero.
        const std::string text{static_cast<char>(byte()), static_cast<char>(byte())};
        m_renderer.pushMatrix();
        m_renderer.translate(fraction() * 40, 60, 0);
        watch([&] { m_renderer.drawText(m_font, text); });
        m_renderer.popMatrix();
    }

    // A view only: the caller's bytes must outlive the run.
    std::span<const uint8_t> m_script;
    MemoryRenderer m_renderer{40, 120};
    RZ_PathRasterizer m_path;
    std::vector<uint8_t> m_texels;
    RE_Point m_textureSize;
    int m_font = kNoFont;
    DrawingResult m_result;
};

} // namespace

DrawingResult runDrawingScript(std::span<const uint8_t> script)
{
    return Interpreter(script).run();
}
