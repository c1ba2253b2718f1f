#pragma once

#include "player/renderer/RE_GraphicRenderer.h"

#include <cstdint>
#include <vector>

/// Repaints part of a frame so that it comes out as in a frame that is drawn in full.
///
/// Drawn to the edge of the changed area, still objects would keep a seam there: a smoothed line needs both
/// pixels of each pair inside the clip, and a smoothed edge is painted in part from each side. So the clip is
/// made a little larger, and the pixels of that rim are put back afterwards.
class AV_ExactClip {
public:
    /// Sets the clip for drawing `area`, which may be inverted.
    void begin(RE_GraphicRenderer& graphics, const RE_Rectangle& area);
    /// Leaves `area` as the clip.
    void end(RE_GraphicRenderer& graphics);

private:
    /// Calls `visit(std::span<uint32_t>)` for each run of pixels in the rim.
    template <typename Visit>
    void forEachRun(RE_GraphicRenderer& graphics, Visit visit) const;

    RE_Rectangle m_area;
    RE_Rectangle m_clip;
    std::vector<uint32_t> m_rim;
};
