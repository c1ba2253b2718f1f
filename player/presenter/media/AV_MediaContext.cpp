/*
 * Lets several nodes share one media object: it passes decoding and properties on to the media and
 * remembers the last frame fetched, which readPicture() later describes. Holders give their
 * references back through AV_MediaReleaser to the owner. One control at a time holds the context,
 * and a new one displaces the one before.
 */
#include "player/presenter/media/AV_MediaContext.h"

#include "player/presenter/media/AV_MediaControl.h"
#include "player/presenter/media/AV_MediaCreator.h"

#include <algorithm>
#include <climits>

void AV_MediaReleaser::operator()(AV_MediaContext* context) const
{
    context->getOwner().releaseMedia(*context);
}

AV_MediaContext::AV_MediaContext(AV_MediaCreator& owner, ML_MediaHandle media, std::string_view url)
    : m_owner(owner), m_media(std::move(media)), m_url(url)
{}

void AV_MediaContext::setMediaControl(AV_MediaControl& control)
{
    // The routes may release this context, so they run last.
    if (AV_MediaControl* previous = std::exchange(m_control, &control))
        previous->disable();
}

void AV_MediaContext::forgetMediaControl(const AV_MediaControl& control)
{
    // A control that has been displaced may still call this when it lets go; the comparison keeps
    // it from unseating its successor.
    if (m_control == &control)
        m_control = nullptr;
}

OS_Status AV_MediaContext::fetchFrame(UT_DecodedUnit& frame)
{
    if (m_muted)
        return kNoData;
    OS_TRY(m_media->decode(m_media->getMediaTime(), frame));
    m_lastFrame = frame;
    return frame.data ? kOk : kNoData;
}

OS_Status AV_MediaContext::readPicture(AV_Image& picture)
{
    uint32_t width = 0;
    uint32_t height = 0;
    AV_Image image;
    OS_TRY(read<kPropertyPictureWidth>(width));
    OS_TRY(read<kPropertyPictureHeight>(height));
    OS_TRY(read<kPropertyPictureFormat>(image.format));
    OS_TRY(read<kPropertyHasAlpha>(image.transparent));
    if (width > INT_MAX || height > INT_MAX)
        return kDecoderError;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);

    if (m_lastFrame.data && image.format != kPictureFormatYUV420) {
        // In 64 bits the product cannot wrap: 65536 by 65536 would come to 0 in 32 bits and pass
        // the size check.
        const uint64_t count = uint64_t{width} * height;
        if (count > m_lastFrame.size / sizeof(uint32_t))
            return kDecoderError;
        image.texels = {static_cast<uint32_t*>(m_lastFrame.data), count};
    }
    picture = image;
    return kOk;
}

OS_Status AV_MediaContext::decodeAudio(double time, double& timeStamp, std::span<uint8_t> block)
{
    if (m_muted)
        return kOk;
    UT_DecodedUnit sound;
    OS_TRY(m_media->decode(time, sound));
    timeStamp = sound.time;
    const size_t size = sound.data ? std::min<size_t>(sound.size, block.size()) : 0;
    std::copy_n(static_cast<const uint8_t*>(sound.data), size, block.begin());
    // A short or absent sound ends in silence: 1000 bytes in a block of 4096 leave 3096 zeros.
    std::ranges::fill(block.subspan(size), 0);
    return kOk;
}

bool AV_MediaContext::checkPreRolled()
{
    const bool preRolled = m_media->getPrerollStatus() == kOk;
    // True on the change from not prerolled to prerolled; a status that falls back rearms it.
    return !std::exchange(m_preRollSeen, preRolled) && preRolled;
}

OS_Status AV_MediaContext::getProperty(uint32_t id, void* buffer, uint32_t size, uint32_t* outSize)
{
    return m_media->getProperty(id, buffer, size, outSize);
}

OS_Status AV_MediaContext::setProperty(uint32_t id, const void* buffer, uint32_t size)
{
    // The frame held was decoded in the old format, so its bytes must not be read as the new one.
    if (id == kPropertyPictureFormat)
        m_lastFrame = {};
    return m_media->setProperty(id, buffer, size);
}
