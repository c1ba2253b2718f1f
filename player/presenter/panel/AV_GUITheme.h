#pragma once

#include "player/presenter/AV_Event.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class RE_GraphicRenderer;
struct ML_DecoderSetupTable;

/// The look of the panel: a bar stretched from nine tiles, and a logo. The images are built in and go through
/// the JPEG plug-in; without it, the bar is a plain half-transparent white.
class AV_GUITheme {
public:
    AV_GUITheme();

    /// Draws the bar centred on the origin. Blending must be on.
    void draw(RE_GraphicRenderer& graphics, AV_Vector2 halfSize) const;

private:
    struct Image {
        uint32_t width = 0;
        uint32_t height = 0;
        std::vector<uint32_t> texels;
    };

    static constexpr uint32_t kTileSize = 16;
    static constexpr uint32_t kTilesAcross = 3;

    [[nodiscard]] bool loadImages();
    [[nodiscard]] static std::optional<Image> decode(ML_DecoderSetupTable& decoder,
                                                     std::span<const uint8_t> jpeg);
    [[nodiscard]] static std::optional<Image> decodeWithAlpha(ML_DecoderSetupTable& decoder, const char* name,
                                                              std::span<const uint8_t> colors,
                                                              std::span<const uint8_t> alpha);
    [[nodiscard]] static Image cutTile(const Image& bar, uint32_t column, uint32_t row);
    static void drawQuad(RE_GraphicRenderer& graphics, const Image& image, AV_Vector2 topLeft,
                         AV_Vector2 bottomRight);

    std::array<std::array<Image, kTilesAcross>, kTilesAcross> m_tiles; ///< By column, then row.
    Image m_logo;
    bool m_plain;
};
