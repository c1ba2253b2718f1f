#pragma once

#include "player/renderer/ddbliter/RE_BliterRenderer.h"

/// The "DirectDraw" back-end: shows the frame in the host's window, placed by the display transform.
class RE_DirectDrawRenderer final : public RE_BliterRenderer<RE_GraphicRenderer> {
public:
    using RE_BliterRenderer::RE_BliterRenderer;

    bool flush(const RE_Rectangle& area) override { return m_window && m_bliter.flush(area); }
    void setCursor(bool hand) override;
    void refreshCursor() override;

private:
    bool m_hand = false;
};
