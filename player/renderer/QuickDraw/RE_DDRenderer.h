#pragma once

#include "player/renderer/QuickDraw/RE_QuickDrawRenderer.h"
#include "player/renderer/ddbliter/RE_BliterRenderer.h"

/// The "fast" form of the "QuickDraw" back-end: shows the frame through DirectDraw in the host's window, or
/// without one in that of the current port. The display transform places the picture, but the display matrix
/// maps the pointer, so a host sets both.
class RE_DDRenderer final : public RE_BliterRenderer<RE_QuickDrawRenderer> {
public:
    using RE_BliterRenderer::RE_BliterRenderer;

    bool init() override;
    bool flush(const RE_Rectangle& area) override;
    std::optional<RE_ScreenFormat> hasDirectScreenAccess() override;

private:
    void followPort();

    PL_Window* m_boundPort = nullptr;
};
