/*
 * Turns pairs of vertices into clipped walks: a start value, a constant step and a step count for
 * position, colour and texel coordinate. setup() first fills in the start values, then derives the
 * steps from the full unclipped length, and only then clips, because clipping skips ahead by those
 * steps. Two edges walked down in parallel give RZ_setupSpan() their current values, from which it
 * builds the pixels of one row. Runs of a path skip the edges and go straight from two vertices to
 * a span. An nbSteps below 1 means that nothing is painted.
 */
#include "player/renderer/rasterizer/RZ_Line.h"

#include "general/os/OS_Debug.h"

#include <cstdlib>

namespace {

// Unfiltered sampling gives each texel between two vertices, both included, an equal share of the way. A
// walk downwards therefore starts at the far side of its first texel, and every walk is one texel longer.

int firstTexel(int from, int to, bool filtering)
{
    // Going from 7 to 0 starts at 8 and, with the distance of -8 from texelDistance(), ends at 0.
    // Equal ends count as downwards, except that two zeros stay at 0.
    return !filtering && from >= to && (from != 0 || to != 0) ? from + 1 : from;
}

int texelDistance(int from, int to, bool filtering)
{
    const int distance = to - from;
    // Widens the distance away from zero: 0 to 7 gives 8, 7 to 0 gives -8, and equal ends stay at
    // 0.
    return filtering ? distance : distance + (distance > 0) - (distance < 0);
}

RE_Point clampInto(RE_Point point, const RE_Rectangle& clip)
{
    return {std::clamp(point.x, clip.left(), clip.right()), std::clamp(point.y, clip.top(), clip.bottom())};
}

/// Moves an end of a sloped line along the line to the clip. It stays outside if the line misses the clip.
RE_Point slideInto(RE_Point point, float slope, float intercept, const RE_Rectangle& clip)
{
    // The second step works on the result of the first, so moving to a row may push x out of the
    // clip again; clipLine() checks for that. The slope must not be 0, since y is divided by it.
    if (const int x = clampInto(point, clip).x; x != point.x)
        point = {x, RZ_truncate(slope * static_cast<float>(x) + intercept)};
    if (const int y = clampInto(point, clip).y; y != point.y)
        point = {RZ_truncate((static_cast<float>(y) - intercept) / slope), y};
    return point;
}

/// Aims a span's texel coordinate at its right end and moves it on to the first pixel boundary.
void aimTexel(RZ_Ramp& texel, RZ_Fixed target, RZ_Fixed leftX, RZ_Fixed rightX)
{
    const float width = static_cast<float>(rightX - leftX) / kFixedOne;
    // A left end at 2.25 moves on by 0.75 of a step, one exactly on a column by a whole step.
    const double toFirstPixel = 1.0 - static_cast<double>(leftX & (kFixedOne - 1)) / kFixedOne;
    // Edges on either side of a column boundary may be only 1/65536 of a pixel apart, which makes
    // the step 65536 times the texel distance. The width must not be 0.
    texel.step = UT_saturate<RZ_Fixed>(static_cast<double>(target - texel.value) / width);
    texel.value += UT_saturate<RZ_Fixed>(static_cast<double>(texel.step) * toFirstPixel);
}

void raiseNegativeTexels(RZ_Line& span)
{
    span.s.value = std::max<RZ_Fixed>(span.s.value, 0);
    span.t.value = std::max<RZ_Fixed>(span.t.value, 0);
}

} // namespace

void RZ_Line::setup(const RZ_Vertex& p, const RZ_Vertex& q, const RE_Rectangle& clip, Mode mode,
                    bool filtering)
{
    const RZ_Vertex& top = p.y <= q.y ? p : q;
    const RZ_Vertex& bottom = p.y <= q.y ? q : p;

    *this = {};
    // Edges run one column to the right of their vertices. As a span leaves out its right edge's
    // column, edges at 10 and 20 fill 11 to 20. clipLine() replaces this value for lines.
    x.value = RZ_toFixed(top.x + 1);
    y.value = RZ_toFixed(top.y);
    red.value = RZ_toFixed(top.color.red);
    green.value = RZ_toFixed(top.color.green);
    blue.value = RZ_toFixed(top.color.blue);
    alpha.value = RZ_toFixed(top.color.alpha);
    s.value = RZ_toFixed(firstTexel(top.s, bottom.s, filtering));
    t.value = RZ_toFixed(firstTexel(top.t, bottom.t, filtering));

    switch (mode) {
    case Mode::kVertical:
        setSteps(bottom.y - top.y, top, bottom, filtering);
        clipEdge(top, bottom, clip);
        break;
    case Mode::kMajorAxis:
        // Both end pixels count, so a line from column 0 to 3 takes 4 steps.
        setSteps(std::max(std::abs(bottom.x - top.x), bottom.y - top.y) + 1, top, bottom, filtering);
        clipLine(top, bottom, clip);
        break;
    default: OS_LOG_WARNING("Rasterizer", "unimplemented mode : INTERPOLATE_HORIZONTALLY");
    }
    OS_ASSERT_TEXT(nbSteps >= -1, "m_nbSteps >= -1");
}

void RZ_Line::setSteps(int count, const RZ_Vertex& from, const RZ_Vertex& to, bool filtering)
{
    // A horizontal edge has no rows: its steps stay 0, nbSteps stays -1, and nothing is divided by
    // 0.
    if (count < 1)
        return;
    nbSteps = count;
    // The division drops the remainder: a distance of 1 over 3 steps gives 21845 a step, and 65535
    // rather than 65536 at the end.
    const auto stepOver = [count](int distance) { return distance == 0 ? 0 : RZ_toFixed(distance) / count; };
    x.step = stepOver(to.x - from.x);
    y.step = stepOver(to.y - from.y);
    red.step = stepOver(to.color.red - from.color.red);
    green.step = stepOver(to.color.green - from.color.green);
    blue.step = stepOver(to.color.blue - from.color.blue);
    alpha.step = stepOver(to.color.alpha - from.color.alpha);
    s.step = stepOver(texelDistance(from.s, to.s, filtering));
    t.step = stepOver(texelDistance(from.t, to.t, filtering));
}

void RZ_Line::clipEdge(const RZ_Vertex& top, const RZ_Vertex& bottom, const RE_Rectangle& clip)
{
    const int firstRow = std::clamp(top.y, clip.top(), clip.bottom());
    y.value = RZ_toFixed(firstRow);
    if (top.y == bottom.y)
        return;

    // Rows above the clip are skipped in one go, so that the values match the first visible row.
    const int skipped = std::clamp(firstRow - top.y, 0, nbSteps);
    x.advance(skipped);
    advanceColor(skipped);
    // advanceColor() leaves alpha out, so it has to be moved separately.
    alpha.advance(skipped);
    advanceTexel(skipped);
    // The clip's bottom row belongs to it, the edge's last row does not. An edge from -5 to 10 in
    // a clip of rows 0 to 7 skips 5 rows and keeps 8.
    nbSteps = std::max(std::min(bottom.y, clip.bottom() + 1) - std::max(top.y, clip.top()), -1);
}

void RZ_Line::clipLine(const RZ_Vertex& top, const RZ_Vertex& bottom, const RE_Rectangle& clip)
{
    const int length = nbSteps;
    // Each early return below leaves this -1, so the line is not drawn.
    nbSteps = -1;
    if (!clip.overlaps({std::min(top.x, bottom.x), top.y, std::max(top.x, bottom.x), bottom.y}))
        return;

    RE_Point start = clampInto(top.position(), clip);
    RE_Point end = clampInto(bottom.position(), clip);
    int64_t skipped = std::abs(start.x - top.x) + start.y - top.y;
    if (top.x != bottom.x && top.y != bottom.y) {
        const float slope = static_cast<float>(bottom.y - top.y) / static_cast<float>(bottom.x - top.x);
        const float intercept = static_cast<float>(top.y) - slope * static_cast<float>(top.x);
        start = slideInto(top.position(), slope, intercept, clip);
        end = slideInto(bottom.position(), slope, intercept, clip);
        // The boxes may overlap while a sloped line passes by a corner of the clip.
        if (!clip.contains(start) || !clip.contains(end) || start.y > end.y)
            return;
        // Turns the columns cut off into steps of the whole line. A very steep line can have an x
        // step that was rounded down to 0.
        skipped = x.step == 0 ? 0 : RZ_toFixed(start.x - top.x) / x.step;
    }

    advanceColor(std::clamp<int64_t>(skipped, 0, length));
    nbSteps = std::max(std::abs(end.x - start.x), end.y - start.y) + 1;
    // Position restarts from the clipped ends, while the colour steps remain those of the whole
    // line.
    x = {RZ_toFixed(start.x), RZ_toFixed(end.x - start.x) / nbSteps};
    y = {RZ_toFixed(start.y), RZ_toFixed(end.y - start.y) / nbSteps};
}

RZ_Line RZ_setupSpan(const RZ_Line& edge1, const RZ_Line& edge2, const RE_Rectangle& clip, RZ_Shading shading)
{
    const bool inOrder = edge1.x.value < edge2.x.value;
    const RZ_Line& left = inOrder ? edge1 : edge2;
    const RZ_Line& right = inOrder ? edge2 : edge1;
    const int first = std::max(left.x.whole(), clip.left());
    const int count = std::min(right.x.whole(), clip.right() + 1) - first;

    RZ_Line span;
    if (count < 1)
        return span;
    span.nbSteps = count;
    span.x.value = RZ_toFixed(first);
    span.red.value = left.red.value;
    span.green.value = left.green.value;
    span.blue.value = left.blue.value;
    span.alpha.value = left.alpha.value;

    const int skipped = first - left.x.whole();
    if (shading == RZ_Shading::kSmooth) {
        // Cannot be 0, because a count of at least 1 puts the right edge in a later column. Using
        // the full width, not the clipped one, keeps the gradient independent of the clip.
        const int length = right.x.whole() - left.x.whole();
        span.red.step = (right.red.value - left.red.value) / length;
        span.green.step = (right.green.value - left.green.value) / length;
        span.blue.step = (right.blue.value - left.blue.value) / length;
        span.advanceColor(skipped);
    } else if (shading == RZ_Shading::kTextured) {
        span.s.value = left.s.value;
        span.t.value = left.t.value;
        aimTexel(span.s, right.s.value, left.x.value, right.x.value);
        aimTexel(span.t, right.t.value, left.x.value, right.x.value);
        // Needs the step that aimTexel() has just set; negative values are raised only after the
        // skip.
        span.advanceTexel(skipped);
        raiseNegativeTexels(span);
    }
    return span;
}

RZ_Line RZ_setupPathSpan(const RZ_Vertex& left, const RZ_Vertex& right)
{
    RZ_Line span;
    span.nbSteps = std::max(right.x - left.x, 0);
    span.x.value = RZ_toFixed(left.x);
    span.s.value = RZ_toFixed(left.s);
    span.t.value = RZ_toFixed(left.t);
    // aimTexel() divides by the width, so an empty run keeps steps of 0.
    if (span.nbSteps > 0) {
        aimTexel(span.s, RZ_toFixed(right.s), span.x.value, RZ_toFixed(right.x));
        aimTexel(span.t, RZ_toFixed(right.t), span.x.value, RZ_toFixed(right.x));
    }
    raiseNegativeTexels(span);
    return span;
}
