/*
 * Builds the look of the panel once, in the constructor, and then just draws it. The JPEG plug-in
 * is loaded for that time alone: it decodes a bar and a logo, each with a grey image for its
 * alpha, and the bar is cut into nine tiles. If the plug-in, the bar or the logo fails, m_plain is
 * set and draw() paints a single quad instead. Nothing is decoded again later, so a theme that
 * starts plain stays plain.
 */
#include "player/presenter/panel/AV_GUITheme.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Library.h"
#include "lumisto/decoder.h"
#include "player/media/od/OD_Types.h"
#include "player/presenter/geometry/AV_Quad.h"
#include "player/presenter/panel/AV_GUIThemeImages.h"

#include <algorithm>

namespace {

constexpr uint32_t kJPEGObjectType = 0x6C;
constexpr int kTexelFormat = 2;

/// Pixels between the bar and the sides of the frame, and between the logo and the end of the bar.
constexpr float kBarMargin = 2;
constexpr float kLogoMargin = 16;

// The table is filled with functions from the plug-in, so the caller has to hold on to `library`
// for as long as it uses `decoder`. A missing decodeBuffer is not refused here but makes decode()
// give nothing.
OS_Status openDecoder(OS_Library& library, ML_DecoderSetupTable& decoder)
{
    ML_DecoderSetupFunction setUp = nullptr;
    OS_TRY(OS_loadLibrary("vedev4ever", library));
    OS_TRY(OS_getSymbol(library, "ML_JPEGDecoder_Setup", setUp));
    decoder.version = kDecoderInterfaceVersion;
    OS_TRY(setUp(&decoder));
    return decoder.open && decoder.close && decoder.getProperty ? kOk : kIncompatibleDecoder;
}

} // namespace

// loadImages() writes m_tiles and m_logo while m_plain is being initialised, so m_plain has to
// stay declared after them.
AV_GUITheme::AV_GUITheme() : m_plain(!loadImages()) {}

bool AV_GUITheme::loadImages()
{
    OS_Library library;
    ML_DecoderSetupTable decoder{};
    if (openDecoder(library, decoder) != kOk) {
        OS_LOG_ERROR("theme", "cannot instantiate decoder");
        return false;
    }
    const std::optional<Image> bar = decodeWithAlpha(decoder, "bar", kPanelBar, kPanelBarAlpha);
    // cutTile() does not check its bounds, so both sides must have at least 3 * 16 = 48 texels. Of
    // a larger bar, the first 48 columns and rows are used.
    if (!bar || std::min(bar->width, bar->height) < kTilesAcross * kTileSize)
        return false;
    std::optional<Image> logo = decodeWithAlpha(decoder, "logo", kPanelLogo, kPanelLogoAlpha);
    if (!logo)
        return false;

    // Members are written only from here on, when both images are there, so a plain theme holds no
    // half-loaded set.
    m_logo = std::move(*logo);
    for (uint32_t column = 0; column < kTilesAcross; ++column) {
        for (uint32_t row = 0; row < kTilesAcross; ++row)
            m_tiles[column][row] = cutTile(*bar, column, row);
    }
    return true;
}

std::optional<AV_GUITheme::Image> AV_GUITheme::decode(ML_DecoderSetupTable& decoder,
                                                      std::span<const uint8_t> jpeg)
{
    constexpr uint8_t kSpecificInfo[7] = {};
    const ML_DecoderOpenParams params{.ES_ID = 1,
                                      .timeScale = 1000,
                                      .streamType = static_cast<uint32_t>(OD_StreamType::kVisual),
                                      .objectTypeIndication = kJPEGObjectType,
                                      .decoderSpecificInfo = kSpecificInfo,
                                      .decoderSpecificInfoLength = sizeof(kSpecificInfo)};
    // Each image has an open and a close of its own; if open fails, close is not called.
    if (!decoder.decodeBuffer || decoder.open(&decoder, &params) != kOk)
        return std::nullopt;

    const auto read = [&decoder](ML_Property id, uint32_t& value) {
        uint32_t size = 0;
        return decoder.getProperty(&decoder, id, &value, sizeof(value), &size) == kOk;
    };
    Image image;
    void* data = nullptr;
    uint32_t size = 0;
    uint32_t extra = 0;
    const auto length = static_cast<uint32_t>(jpeg.size());
    if (decoder.decodeBuffer(&decoder, 0, 0, jpeg.data(), length, &data, &size, &extra) == kOk && data
        && read(kPropertyPictureWidth, image.width) && read(kPropertyPictureHeight, image.height)) {
        const auto* texels = static_cast<const uint32_t*>(data);
        // The decoder's byte count must cover the picture size it reports: 48 by 48 texels need
        // 9216 bytes. Otherwise the texels stay empty. They are copied because the buffer is the
        // decoder's, which is closed below.
        if (const size_t count = size_t{image.width} * image.height; count <= size / sizeof(uint32_t))
            image.texels.assign(texels, texels + count);
    }
    std::ignore = decoder.close(&decoder);
    // Empty texels stand for every failure above, and for a picture without area.
    return image.texels.empty() ? std::nullopt : std::optional(std::move(image));
}

/// JPEG has no alpha channel, so that comes as a grey image of its own.
std::optional<AV_GUITheme::Image> AV_GUITheme::decodeWithAlpha(ML_DecoderSetupTable& decoder,
                                                               const char* name,
                                                               std::span<const uint8_t> colors,
                                                               std::span<const uint8_t> alpha)
{
    std::optional<Image> image = decode(decoder, colors);
    if (!image) {
        OS_LOG_ERROR("theme", "cannot decode %s image", name);
        return std::nullopt;
    }
    const std::optional<Image> grey = decode(decoder, alpha);
    // A missing alpha image costs a warning but not the image, which keeps the alpha it was
    // decoded with. The same goes, without a warning, for one of another size.
    if (!grey) {
        OS_LOG_WARNING("theme", "cannot decode %s alpha image", name);
    } else if (grey->width == image->width && grey->height == image->height) {
        // The lowest byte of the grey texel becomes the alpha: a level of 0xFF808080 and a colour
        // of 0xFF123456 give 0x80123456.
        std::ranges::transform(
            image->texels, grey->texels, image->texels.begin(),
            [](uint32_t color, uint32_t level) { return level << 24 | (color & 0xFFFFFF); });
    }
    return image;
}

AV_GUITheme::Image AV_GUITheme::cutTile(const Image& bar, uint32_t column, uint32_t row)
{
    Image tile{kTileSize, kTileSize, {}};
    for (uint32_t y = row * kTileSize; y < (row + 1) * kTileSize; ++y) {
        // For column 1 and row 2 of a bar 64 wide, the first texel is 32 * 64 + 16 = 2064.
        const auto first = bar.texels.begin() + y * bar.width + column * kTileSize;
        tile.texels.insert(tile.texels.end(), first, first + kTileSize);
    }
    return tile;
}

void AV_GUITheme::draw(RE_GraphicRenderer& graphics, AV_Vector2 halfSize) const
{
    if (m_plain) {
        graphics.setColor(1, 1, 1, 0.5f);
        AV_drawCentredQuad(graphics, halfSize);
        return;
    }
    graphics.setTextureFiltering(false);
    graphics.setColor(1, 1, 1, 1);

    // The corners keep their size, and the tiles between them stretch.
    const float right = halfSize.x - kBarMargin;
    const float top = halfSize.y;
    // For a half size of 160 by 20, xs is -158, -142, 142, 158 and ys is 20, 4, -4, -20. At a
    // height of 32, the panel's least, the two inner ys meet at 0 and the middle row vanishes; any
    // lower, and the top and bottom tiles would overlap.
    const std::array xs = {-right, -right + kTileSize, right - kTileSize, right};
    const std::array ys = {top, top - kTileSize, -top + kTileSize, -top};
    for (size_t column = 0; column < kTilesAcross; ++column) {
        for (size_t row = 0; row < kTilesAcross; ++row)
            drawQuad(graphics, m_tiles[column][row], {xs[column], ys[row]}, {xs[column + 1], ys[row + 1]});
    }

    // The logo is drawn last, over the tiles, in its own size whatever the height of the bar. With
    // `right` at 158 and a width of 50, it spans 92 to 142.
    const float logoRight = right - kLogoMargin;
    const float logoTop = static_cast<float>(m_logo.height) / 2;
    drawQuad(graphics, m_logo, {logoRight - static_cast<float>(m_logo.width), logoTop},
             {logoRight, -logoTop});
    // drawQuad() leaves texturing on, and the panel draws its text next.
    graphics.setTexturing(false);
}

/// The tiles lie a row below their box's top edge, and reach down to its bottom edge.
void AV_GUITheme::drawQuad(RE_GraphicRenderer& graphics, const Image& image, AV_Vector2 topLeft,
                           AV_Vector2 bottomRight)
{
    // Skips a middle tile that has no room between its corners. As y points up, the top must be
    // the larger value.
    if (topLeft.x >= bottomRight.x || topLeft.y <= bottomRight.y)
        return;
    graphics.setTexture(static_cast<int>(image.width), static_cast<int>(image.height), kTexelFormat,
                        std::span<const uint32_t>(image.texels));
    graphics.setTexturing(true);
    AV_drawQuad(graphics, {topLeft.x, topLeft.y - 1}, {bottomRight.x, bottomRight.y - 1});
}
