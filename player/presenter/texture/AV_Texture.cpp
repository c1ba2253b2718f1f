/*
 * Drives the media behind a texture that has a list of URLs. Each isMediaReady() takes the current
 * URL as far as it will go without waiting: open the context, check its stream type, start it, and
 * see whether it plays. A failure on the way lets the context go and selects the next URL, until
 * the list runs out and m_failed stops further tries. fetchStillImage() builds on this to copy one
 * picture into an image proxy. The step flags describe the context held, so releaseMedia() clears
 * them together with it.
 */
#include "player/presenter/texture/AV_Texture.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Interrupt.h"
#include "player/presenter/appearance/AV_Shape.h"

#include <utility>

OS_Status AV_Texture::init()
{
    return follow(m_url, "url") ? kOk : missingField("url", "texture");
}

OS_Status AV_Texture::destroy()
{
    releaseMedia();
    return kOk;
}

void AV_Texture::update(SG_Field* field)
{
    if (field != m_url)
        return;
    releaseMedia();
    resetUrl();
    urlChanged();
    setTexture(this);
}

void AV_Texture::upload(RE_GraphicRenderer& graphics, const AV_Image& image)
{
    graphics.setTexture(image.width, image.height, kTexelFormat, std::span<const uint32_t>(image.texels));
    graphics.setTexturing(true);
}

void AV_Texture::reportTransparency(bool transparent)
{
    if (auto* shape = getGrandparentAs<AV_Shape>())
        shape->setTransparency(transparent);
}

void AV_Texture::applyKey(const AV_Image& image) const
{
    if (m_key)
        m_key->apply(image.texels);
}

void AV_Texture::resetUrl()
{
    m_failed = false;
    selectUrl(0);
}

void AV_Texture::nextUrl()
{
    if (!m_urlIndex)
        return;
    selectUrl(*m_urlIndex + 1);
    // With two URLs, a failure at index 1 selects index 2, which is not below the count, so the
    // index is dropped and the texture has failed. Without a field it fails at once.
    if (!m_url || *m_urlIndex >= m_url->getCount()) {
        m_urlIndex.reset();
        m_failed = true;
    }
}

void AV_Texture::selectUrl(int index)
{
    // An index without a string gives an empty URL, which openMedia() leaves without a context and
    // checkStreamType() then turns into a failure.
    const std::string* url = m_url ? m_url->getString(index) : nullptr;
    m_urlIndex = index;
    m_currentUrl = url ? *url : std::string();
}

bool AV_Texture::isMediaReady()
{
    if (m_failed || isRemoved())
        return false;
    const AV_MediaResult result = advanceMedia();
    if (result == AV_MediaResult::kFailed) {
        // Read before the release below, which drops the context that knows the reason. The
        // exchange also clears the flag, so that the next URL's failure is reported again.
        if (!std::exchange(m_saidWhy, false))
            reportUnusableMedia(m_currentUrl, m_context ? m_context->getFailure() : kMediaObjectNotOpen);
        // Must precede nextUrl(): it clears m_failed, which nextUrl() sets after the last URL.
        releaseMedia();
        nextUrl();
        urlChanged();
    }
    return result == AV_MediaResult::kDone;
}

AV_MediaResult AV_Texture::advanceMedia()
{
    if (!m_context)
        OS_TRY(openMedia());
    if (!m_streamChecked)
        OS_TRY(checkStreamType());
    if (!m_mediaStarted && refusesToStart()) {
        // Nothing more of it is decoded, and no other URL is tried: the bound has said why.
        releaseMedia();
        // Set after the release, which clears it. The result is kTryAgain because kFailed would
        // make isMediaReady() go on to the next URL.
        m_failed = true;
        return AV_MediaResult::kTryAgain;
    }
    startMedia();
    // Once m_playing is set, the play status is not asked for again until the media are stopped or
    // released.
    return m_playing ? AV_MediaResult::kDone : checkForMediaPlaying();
}

AV_MediaResult AV_Texture::openMedia()
{
    if (m_currentUrl.empty())
        return AV_MediaResult::kDone;
    return getMediaOwner().createMediaObject(m_currentUrl, m_context);
}

AV_MediaResult AV_Texture::checkStreamType()
{
    if (!m_context)
        return AV_MediaResult::kFailed;
    if (const OS_Status status = m_context->getStatus(); status != kOk)
        return status == kNotReady ? AV_MediaResult::kTryAgain : AV_MediaResult::kFailed;
    if (m_context->getStreamType() != OD_StreamType::kVisual) {
        reportOtherStream(m_currentUrl, m_context->getStreamType(), "a video or picture stream");
        m_saidWhy = true;
        return AV_MediaResult::kFailed;
    }
    m_streamChecked = true;
    return AV_MediaResult::kDone;
}

AV_MediaResult AV_Texture::checkForMediaPlaying()
{
    if (!m_context) {
        OS_LOG_ERROR("texture", "%s is asked whether it plays before it has a stream", getName());
        return AV_MediaResult::kFailed;
    }
    const OS_Status status = m_context->getPlayStatus();
    m_playing = status == kOk;
    if (m_playing || status == kNotReady)
        return m_playing ? AV_MediaResult::kDone : AV_MediaResult::kTryAgain;
    OS_LOG_WARNING("texture", "The stream %s does not play: it failed with 0x%x", m_currentUrl.c_str(),
                   status);
    return AV_MediaResult::kFailed;
}

bool AV_Texture::startMedia()
{
    if (!m_context || m_mediaStarted)
        return false;
    m_mediaStarted = true;
    const bool placed = placeMedia();
    m_context->start();
    // A loop, or a start after a pause, goes on from where the media then stand.
    if (placed)
        m_context->playToEnd();
    return true;
}

bool AV_Texture::stopMedia()
{
    if (!m_context || !m_mediaStarted)
        return false;
    // m_streamChecked stays, since the context is the same; only the start and the wait for
    // playing are repeated.
    m_mediaStarted = m_playing = false;
    m_context->stop();
    return true;
}

void AV_Texture::releaseMedia()
{
    m_context.reset();
    m_streamChecked = m_mediaStarted = m_playing = m_failed = false;
}

std::shared_ptr<const AV_ImageProxy> AV_Texture::fetchStillImage()
{
    if (!isMediaReady())
        return nullptr;
    // A still image comes only once, and the context may have other holders.
    if (!m_context->hasFetched()) {
        UT_DecodedUnit frame;
        const OS_Status status = m_context->fetchFrame(frame);
        if (status != kOk && status != kNoData) {
            OS_LOG_TRACE("texture", "%s shows no image: its decoder failed with 0x%x", getName(), status);
            reportUnusableMedia(m_currentUrl, status, "cannot be decoded");
            setFailed();
        }
        // kNoData is no failure: the texture stays as it is and a later call fetches again.
        if (status != kOk)
            return nullptr;
    }

    AV_Image picture;
    const OS_Status status = m_context->readPicture(picture);
    // Not a failure either, so the next call reads the picture again without a second fetch.
    if (status == kPropertyNotAvailable)
        return nullptr;
    if (status != kOk || picture.texels.empty()) {
        setFailed();
        propertyFailed();
        return nullptr;
    }
    auto still = std::make_shared<AV_ImageProxy>(m_currentUrl);
    if (!still->setImage(picture)) {
        if (OS_isInterruptRequested()) // The process ends: nothing is wrong with the picture.
            return nullptr;
        // Nor is the decoder's copy kept for a picture that cannot be shown.
        stopMedia();
        // Comes after stopMedia(), which needs the context and the started flag, and before
        // setFailed(), whose flag it would clear.
        releaseMedia();
        setFailed();
        return nullptr;
    }
    return still;
}
