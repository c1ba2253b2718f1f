#include "player/presenter/texture/AV_ImageProxy.h"

#include "general/os/OS_Interrupt.h"

#include <algorithm>

namespace {

/// The texels copied between two looks at whether the process is asked to end: the copy of the largest
/// picture takes about half a second, most of it in faults of fresh pages.
constexpr size_t kTexelsBetweenLooks = size_t{1} << 20;

} // namespace

bool AV_ImageProxy::setImage(const AV_Image& image)
{
    const size_t bytes = image.texels.size_bytes();
    if (!m_charge.mayGrowTo(bytes))
        return false;
    m_texels.reserve(image.texels.size());
    m_charge.set(m_texels.capacity() * sizeof(uint32_t));
    for (size_t done = 0; done < image.texels.size(); done += kTexelsBetweenLooks) {
        if (done > 0 && OS_isInterruptRequested()) {
            m_texels = {};
            m_charge.set(0);
            return false;
        }
        const auto band =
            image.texels.subspan(done, std::min(kTexelsBetweenLooks, image.texels.size() - done));
        m_texels.insert(m_texels.end(), band.begin(), band.end());
    }
    m_image = image;
    m_image.texels = m_texels;
    return true;
}
