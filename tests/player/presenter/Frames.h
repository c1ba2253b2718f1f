#pragma once

// Ways of looking at what a Stage has drawn.

#include "tests/support/presenter/Stage.h"

#include <gtest/gtest.h>

/// Around the pixels that are not black.
inline RE_Rectangle inkOf(const Picture& picture)
{
    RE_Rectangle ink(picture.width, picture.height, -1, -1);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (picture.at(x, y) != 0)
                ink.unionWith({x, y, x, y});
        }
    }
    return ink;
}

/// Draws the next frame, and compares it with the same frame drawn in full.
inline testing::AssertionResult leavesNoTrace(Stage& stage)
{
    const Picture incremental = stage.next();
    const Picture full = stage.redraw();
    for (int y = 0; y < full.height; ++y) {
        for (int x = 0; x < full.width; ++x) {
            if (incremental.at(x, y) != full.at(x, y)) {
                keepPicture("incremental", incremental);
                keepPicture("full", full);
                return testing::AssertionFailure() << "the frames differ at " << x << ", " << y;
            }
        }
    }
    return testing::AssertionSuccess();
}

/// Whether the pointer over a pixel reaches a sensor, as the cursor tells.
inline bool isSensitiveAt(Stage& stage, int x, int y)
{
    stage.mouse(AV_Event::Type::kMove, x, y);
    return stage.display.showsHand;
}
