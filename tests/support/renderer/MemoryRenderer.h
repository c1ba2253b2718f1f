#pragma once

#include "player/renderer/RE_GraphicRenderer.h"
#include "tests/support/Picture.h"

#include <tuple>
#include <vector>

[[nodiscard]] inline Picture pictureOf(const RE_GraphicRenderer& renderer)
{
    return {renderer.getWidth(), renderer.getHeight(), renderer.getFrameBuffer()};
}

/// A graphic renderer without a display. Its frame is a heap block of exactly the right size, so that
/// AddressSanitizer sees any access beyond it.
class MemoryRenderer : public RE_GraphicRenderer {
public:
    MemoryRenderer(int width, int height) { std::ignore = resize(width, height); }

    bool init() override { return true; }
    void close() override {}
    bool flush(const RE_Rectangle&) override { return true; }
    void setCursor(bool) override {}
    void refreshCursor() override {}

    bool resize(int width, int height) override
    {
        m_frame = std::vector<uint32_t>(static_cast<size_t>(width * height));
        const bool resized = RE_GraphicRenderer::resize(width, height);
        setFrameBuffer(m_frame);
        return resized;
    }

    /// Makes scene coordinates those of the frame: pixels from the top left, with y downwards.
    void useFrameCoordinates()
    {
        loadIdentity();
        translate(static_cast<float>(-(getWidth() / 2)), static_cast<float>(getHeight() / 2), 0);
        scale(1, -1, 1);
    }

    [[nodiscard]] std::span<uint32_t> pixels() { return m_frame; }

private:
    std::vector<uint32_t> m_frame;
};
