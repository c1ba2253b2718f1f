/*
 * Shows a still image whose decoded copy is shared through a proxy. While the texture waits,
 * needRender() gets that proxy: load() asks the media owner for one under the URL or else fetches
 * the picture, and shareWith() takes the one of the node's primary texture. Both hand it to
 * takeProxy(), after which render() has only to upload it. A change of URL drops the proxy.
 */
#include "player/presenter/texture/AV_ImageTexture.h"

#include "general/os/OS_Debug.h"
#include "general/scenegraph/SG_Reservation.h"

#include <cstdint>
#include <optional>

OS_Status AV_ImageTexture::init()
{
    std::ignore = AV_Texture::init();
    return kOk;
}

OS_Status AV_ImageTexture::destroy()
{
    m_proxy.reset();
    return AV_Texture::destroy();
}

void AV_ImageTexture::urlChanged()
{
    m_proxy.reset();
    markChanged();
    recountChangesUnasked();
}

void AV_ImageTexture::propertyFailed()
{
    OS_LOG_WARNING("texture", "%s shows no image: its decoder does not tell the image's size", getName());
}

namespace {

/// The largest picture that the decoders take; they refuse a larger one themselves, before they decode it.
constexpr uint64_t kMostDecodedPixels = uint64_t{8192} * 8192;

} // namespace

// Stops a picture that would not fit in memory before it is decoded: 4096 x 4096 pixels of 4 bytes
// need 64 MiB. An unknown size may start, and so may one above the decoders' limit, which they
// turn down themselves.
bool AV_ImageTexture::refusesToStart()
{
    const std::optional<ML_VideoSize> size = getContext()->get<kPropertyVideoSize>();
    if (!size)
        return false;
    // Widened before multiplying, so that the product cannot wrap at 32 bits.
    const uint64_t pixels = uint64_t{size->width} * size->height;
    if (pixels > kMostDecodedPixels)
        return false;
    const uint64_t bytes = pixels * sizeof(uint32_t);
    if (SG_NodeMemory::wouldFit(static_cast<size_t>(bytes)))
        return false;
    SG_NodeMemory::refuse();
    return true;
}

OS_Status AV_ImageTexture::start(double time)
{
    if (isStarted())
        OS_LOG_WARNING("texture", "%s is started again while it plays %s", getName(),
                       getCurrentUrl().c_str());
    return AV_Texture::start(time);
}

OS_Status AV_ImageTexture::stop()
{
    if (!isStarted())
        OS_LOG_WARNING("texture", "%s is stopped again", getName());
    return AV_Texture::stop();
}

bool AV_ImageTexture::needRender(RE_Renderer& /*renderer*/)
{
    if (isWaiting()) {
        claimNode();
        if (auto* primary = getPrimary<AV_ImageTexture>(); primary && primary != this)
            shareWith(*primary);
        else
            load();
        recountChangesUnasked();
    }
    // takeChanged() comes first so that it is called even while the texture waits.
    return takeChanged() || isWaiting();
}

// When there is no picture yet, the proxy stays null and takeProxy() changes nothing, so a texture
// that still waits tries again at the next needRender().
void AV_ImageTexture::load()
{
    AV_MediaCreator& owner = getMediaOwner();
    std::shared_ptr<const AV_ImageProxy> proxy;
    if (!getCurrentUrl().empty())
        proxy = owner.getImageProxy(getCurrentUrl());
    if (!proxy) {
        proxy = fetchStillImage();
        if (proxy) {
            owner.setImageProxy(proxy->getUrl(), proxy);
            // The proxy holds the picture from now on, and the decoder's copy goes with the media, unless
            // something else still uses them.
            stopMedia();
            releaseMedia();
        }
    }
    takeProxy(std::move(proxy));
}

void AV_ImageTexture::shareWith(AV_ImageTexture& primary)
{
    // The primary may have stopped being drawn before its image came.
    if (primary.isWaiting())
        primary.load();
    // A failure of the primary is passed on; if it merely has no image yet, its null proxy leaves
    // this texture as it was.
    if (primary.hasFailed())
        setFailed();
    else
        takeProxy(primary.m_proxy);
}

void AV_ImageTexture::takeProxy(std::shared_ptr<const AV_ImageProxy> proxy)
{
    if (!proxy)
        return;
    m_proxy = std::move(proxy);
    setCurrentUrl(m_proxy->getUrl());
    reportTransparency(m_proxy->getImage().transparent);
    markChanged();
}

OS_Status AV_ImageTexture::render(RE_Renderer& renderer, double /*time*/)
{
    // Until the image comes, texturing is off, so that no texture set earlier shows in its place.
    if (m_proxy)
        upload(graphicsOf(renderer), m_proxy->getImage());
    else if (!hasFailed())
        graphicsOf(renderer).setTexturing(false);
    return kOk;
}
