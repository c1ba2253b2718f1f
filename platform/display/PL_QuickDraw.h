#pragma once

#include "platform/display/PL_Window.h"

#include <optional>
#include <span>

// Operation for PL_failNext: "NewGWorld".

/// The current port, into which a player in the QuickDraw mode draws. Null until the host sets one.
[[nodiscard]] PL_EXPORT PL_Window* PL_getPort();
PL_EXPORT void PL_setPort(PL_Window* port);

/// Gives the current port a cursor of 16 x 16 pixels.
PL_EXPORT void PL_setPortCursor(std::span<const uint16_t, 16> data, std::span<const uint16_t, 16> mask,
                                PL_Point hotSpot);

/// Three rows of 16.16 fixed-point numbers, of which only scale and translation have an effect.
struct PL_FixedMatrix {
    static constexpr int32_t kOne = 0x10000;

    std::array<int32_t, 9> entries = {kOne, 0, 0, 0, kOne, 0, 0, 0, kOne};

    [[nodiscard]] int32_t scaleX() const { return entries[0]; }
    [[nodiscard]] int32_t scaleY() const { return entries[4]; }
    [[nodiscard]] int32_t translationX() const { return entries[6]; }
    [[nodiscard]] int32_t translationY() const { return entries[7]; }
};

/// An off-screen graphics world over the caller's 32-bit pixels.
struct PL_EXPORT PL_GraphicsWorld {
    /// Here the right and bottom of `bounds` belong to it. Coordinates have 16 bits.
    [[nodiscard]] static std::optional<PL_GraphicsWorld> create(const PL_Rect& bounds,
                                                                std::span<uint32_t> pixels, int rowBytes);

    PL_Pixels pixMap;
};

/// Draws a world, as it was described at the start, into a port. It must end before the world's pixels do.
class PL_EXPORT PL_DecompressionSequence {
public:
    PL_DecompressionSequence(const PL_GraphicsWorld& world, PL_Window* port, const PL_FixedMatrix& matrix)
        : m_description(world.pixMap), m_port(port), m_matrix(matrix)
    {}

    void setMatrix(const PL_FixedMatrix& matrix) { m_matrix = matrix; }
    void decompressFrame() const;

private:
    PL_Pixels m_description;
    PL_Window* m_port;
    PL_FixedMatrix m_matrix;
};
