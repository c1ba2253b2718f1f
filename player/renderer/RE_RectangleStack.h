#pragma once

#include "player/renderer/RE_Rectangle.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

/// A stack of rectangle chains, each of which stands for the union of its rectangles.
///
/// The chains lie end to end in one array that never shrinks, so rebuilding the stack for every frame
/// allocates only when it holds more rectangles than ever before. A duplicate shares the chain below it
/// until a merge changes it: in a full chain most merges change nothing, and thousands of occluders would
/// otherwise copy a chain each, more than the caches hold.
class RE_RectangleStack {
public:
    /// The clip list holds a chain for each occluder, and would otherwise grow with the square of their
    /// number.
    static constexpr size_t kMaxChainLength = 32;

    /// Pushes a chain of one rectangle.
    void push(const RE_Rectangle& rectangle);
    /// Pushes a copy of the top chain, if there is one.
    void duplicateTop();
    /// Removes the top chain and returns its first rectangle; nothing when the stack is empty.
    std::optional<RE_Rectangle> pop();
    void clear();

    /// The number of chains.
    [[nodiscard]] size_t size() const { return m_chains.size(); }
    /// The top chain, valid until the next change; empty for an empty stack.
    [[nodiscard]] std::span<const RE_Rectangle> top() const;

    /// Adds a rectangle to the top chain. Rectangles become one where that is exact: when one contains the
    /// other, or when they share two opposite edges and touch. One that finds the chain full is left out.
    void mergeIntoTop(const RE_Rectangle& rectangle);

    /// Flags the first rectangle of the top chain that covers (0, 0, maxX, maxY) and unflags those before it.
    void markFullFrame(int maxX, int maxY);
    [[nodiscard]] bool isTopFull() const;
    /// Whether a single rectangle of the top chain contains `rectangle`.
    [[nodiscard]] bool topContains(const RE_Rectangle& rectangle) const;

private:
    /// Where a chain lies in the array. The top chain ends where the array does; `end` is kept for the
    /// others.
    struct Chain {
        size_t start = 0;
        size_t end = 0;
    };

    [[nodiscard]] bool expectTop() const;
    [[nodiscard]] bool wouldChange(const RE_Rectangle& rectangle) const;
    void unshareTop();
    bool merge(RE_Rectangle rectangle);

    std::vector<RE_Rectangle> m_rectangles;
    std::vector<Chain> m_chains;
};
