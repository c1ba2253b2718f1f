#pragma once

#include "player/presenter/texture/AV_Image.h"

#include <string>
#include <string_view>
#include <vector>

/// A copy of a decoded still image, which the textures that name its URL share.
class AV_ImageProxy {
public:
    explicit AV_ImageProxy(std::string_view url) : m_url(url) {}
    AV_ImageProxy(const AV_ImageProxy&) = delete;
    AV_ImageProxy& operator=(const AV_ImageProxy&) = delete;

    [[nodiscard]] const std::string& getUrl() const { return m_url; }
    [[nodiscard]] const AV_Image& getImage() const { return m_image; }

    void setImage(const AV_Image& image)
    {
        m_texels.assign(image.texels.begin(), image.texels.end());
        m_image = image;
        m_image.texels = m_texels;
    }

private:
    std::string m_url;
    std::vector<uint32_t> m_texels;
    AV_Image m_image;
};
