#pragma once

#include "tests/support/Picture.h"

#include <string_view>

/// How Cairo sets a line of Latin-1 text in white on black from a pen at (x, y) of the frame: through
/// FreeType, with the same font file, hinted only up and down ("slight"), and each glyph on the nearest pixel
/// along the widths that the font designed, which is what Cairo does unless it is asked to round them.
struct CairoText {
    const char* file = nullptr;
    double pixels = 0; ///< A size of 64ths of a pixel is given to FreeType as it stands.
    double x = 0;
    double y = 0;

    [[nodiscard]] Picture draw(int width, int height, std::string_view latin1) const;
    /// How far the pen moves.
    [[nodiscard]] double advance(std::string_view latin1) const;
};
