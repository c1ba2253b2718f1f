/*
 * Converts the node's image field into texels when it changes, and draws them unsmoothed. update()
 * converts and reports the transparency; render() uploads what is there and sets the drawing state
 * that the number of components calls for, of which endDraw() resets modulation and filtering.
 */
#include "player/presenter/texture/AV_PixelTexture.h"

#include "player/presenter/AV_Scene.h"

#include <algorithm>

namespace {

constexpr int kGrey = 1;
constexpr int kGreyAndAlpha = 2;
constexpr int kColor = 3;
constexpr int kColorAndAlpha = 4;

template <size_t Components>
void convertRow(const uint8_t* pixel, std::span<uint32_t> texels)
{
    for (uint32_t& texel : texels) {
        // Formats with an even number of components, 2 and 4, end in alpha; the others are opaque.
        const uint32_t alpha = Components % 2 == 0 ? pixel[Components - 1] : 0xFF;
        if constexpr (Components >= kColor)
            texel = alpha << 24 | uint32_t{pixel[0]} << 16 | uint32_t{pixel[1]} << 8 | pixel[2];
        else
            texel = alpha << 24 | pixel[0] * 0x010101u;
        pixel += Components;
    }
}

constexpr decltype(&convertRow<kGrey>) kRowConverters[] = {convertRow<kGrey>, convertRow<kGreyAndAlpha>,
                                                           convertRow<kColor>, convertRow<kColorAndAlpha>};

} // namespace

OS_Status AV_PixelTexture::init()
{
    follow(m_field, "image");
    return kOk;
}

void AV_PixelTexture::update(SG_Field* field)
{
    if (field != m_field)
        return AV_Texture::update(field);
    convert(m_field->getValue());
    markChanged();
    reportTransparency(m_image.transparent);
}

void AV_PixelTexture::convert(const SG_SFImage::Value& source)
{
    // Cleared first, so that an empty or refused image leaves nothing for render() to draw.
    m_image = {};
    if (source.pixels.empty())
        return;
    const auto width = static_cast<size_t>(source.width);
    const auto height = static_cast<size_t>(source.height);
    m_components = source.components;
    const size_t greys = m_components == kGrey ? width * height : 0;
    // Asked before the buffers grow: a grey image of 100 by 50 needs 20000 bytes of texels and
    // 5000 of greys.
    if (!m_charge.mayGrowTo(width * height * sizeof(uint32_t) + greys)) {
        m_texels = {};
        m_greys = {};
        m_charge.set(0);
        return;
    }
    m_texels.resize(width * height);
    // The source's rows run from the bottom up: of three, row 0 of the texels takes source row 2.
    // The division needs a height above zero, and the converter table needs 1 to 4 components.
    const size_t pitch = source.pixels.size() / height;
    for (size_t row = 0; row < height; ++row)
        kRowConverters[m_components - 1](&source.pixels[(height - 1 - row) * pitch],
                                         std::span(m_texels).subspan(row * width, width));

    // The copy narrows each texel to its low byte, which in a grey image is the grey value. For
    // the other formats the length is 0, which empties the vector.
    m_greys.resize(greys);
    std::copy_n(m_texels.begin(), m_greys.size(), m_greys.begin());
    m_charge.set(m_texels.capacity() * sizeof(uint32_t) + m_greys.capacity());
    m_image = {.width = source.width,
               .height = source.height,
               .texels = m_texels,
               .transparent = m_components == kGreyAndAlpha || m_components == kColorAndAlpha};
}

OS_Status AV_PixelTexture::render(RE_Renderer& renderer, double /*time*/)
{
    if (!hasImage())
        return kOk;
    RE_GraphicRenderer& graphics = graphicsOf(renderer);
    upload(graphics, m_image);
    // Comes after upload(), so that the one-byte greys are the texture set last.
    if (m_components == kGrey)
        graphics.setTexture(m_image.width, m_image.height, kTexelFormat, std::span<const uint8_t>(m_greys));
    graphics.setBlending(m_image.transparent);
    graphics.setTextureFiltering(false);
    graphics.setGreyTexture(m_components == kGrey);
    graphics.setModulatedTexture(m_components == kGreyAndAlpha);
    return kOk;
}

void AV_PixelTexture::endDraw(RE_GraphicRenderer& graphics)
{
    AV_Texture::endDraw(graphics);
    graphics.setModulatedTexture(false);
    graphics.setTextureFiltering(getScene().getTextureFiltering());
}
