#pragma once

#include "platform/display/PL_QuickDraw.h"
#include "player/renderer/RE_GraphicRenderer.h"

#include <vector>

/// The "secure" form of the "QuickDraw" back-end: every flush draws the whole frame into the current port,
/// placed by the display matrix.
class RE_QuickDrawRenderer : public RE_GraphicRenderer {
public:
    RE_QuickDrawRenderer() { RE_QuickDrawRenderer::refreshCursor(); }

    bool init() override;
    void close() override;
    bool resize(int width, int height) override;
    bool flush(const RE_Rectangle& area) override;
    bool setDisplayMatrix(std::span<const float, 9> matrix) override;
    RE_Point windowToFrame(int x, int y) const override;
    void setCursor(bool hand) override;
    void refreshCursor() override;

protected:
    void selectPlainWhite();

private:
    std::vector<uint32_t> m_frame;
    std::optional<PL_GraphicsWorld> m_world;
    std::optional<PL_DecompressionSequence> m_sequence;
    PL_Window* m_lastPort = nullptr;
    PL_FixedMatrix m_matrix;
    bool m_matrixChanged = false;
    bool m_hand = false;
};
