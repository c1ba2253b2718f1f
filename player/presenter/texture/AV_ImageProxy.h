#pragma once

#include "general/os/OS_LargeAllocator.h"
#include "general/scenegraph/SG_Reservation.h"
#include "player/presenter/texture/AV_Image.h"

#include <string>
#include <string_view>
#include <vector>

/// A copy of a decoded still image, which the textures that name its URL share. Its texels count against
/// scene.maxMemory.
class AV_ImageProxy {
public:
    explicit AV_ImageProxy(std::string_view url) : m_url(url) {}
    AV_ImageProxy(const AV_ImageProxy&) = delete;
    AV_ImageProxy& operator=(const AV_ImageProxy&) = delete;

    [[nodiscard]] const std::string& getUrl() const { return m_url; }
    [[nodiscard]] const AV_Image& getImage() const { return m_image; }

    /// False, with the line of scene.maxMemory and no image kept, when the texels would pass it; false too,
    /// without a line, when the process is asked to end while they are copied.
    [[nodiscard]] bool setImage(const AV_Image& image);

private:
    std::string m_url;
    std::vector<uint32_t, OS_LargeAllocator<uint32_t>> m_texels;
    AV_Image m_image;
    SG_MemoryCharge m_charge; ///< Of the texels.
};
