#include "player/presenter/texture/AV_MovieTexture.h"

#include "general/os/OS_Debug.h"
#include "general/util/UT_ConvertPixels.h"
#include "player/presenter/AV_Scene.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>

namespace {

/// A movie that starts this soon after its startTime, at the first frame that comes to it, plays from its
/// beginning.
constexpr double kFrameAfterStart = 0.1;

template <ML_Property id>
void sendFilter(AV_MediaContext& context, const char* name, bool& sent, bool wanted)
{
    if (std::exchange(sent, wanted) == wanted)
        return;
    OS_LOG_WARNING("render", "setting %s filter to %s", name, wanted ? "on" : "off");
    std::ignore = context.set<id>(wanted);
}

} // namespace

OS_Status AV_MovieTexture::init()
{
    m_cameIn = getScene().getTimeOfChange();
    return claimNode() ? becomePrimary() : kOk;
}

OS_Status AV_MovieTexture::becomePrimary()
{
    std::ignore = AV_Texture::init();
    if (!follow(m_startTime, "startTime"))
        return missingField("startTime", "MovieTexture");
    if (!follow(m_stopTime, "stopTime"))
        return missingField("stopTimeField", "MovieTexture");
    if (!follow(m_loop, "loop"))
        return kInternalError;
    find(m_duration, "duration_changed");
    find(m_isActive, "isActive");
    return kOk;
}

void AV_MovieTexture::update(SG_Field* field)
{
    // A movie that has played to its end plays again once its time range or its loop allows it.
    if (field == m_startTime)
        m_range.start = m_startTime->getValue();
    else if (field == m_stopTime)
        m_range.stop = m_stopTime->getValue();
    else if (field != m_loop)
        AV_Texture::update(field);
    else if (!m_loop->getValue())
        return;
    m_ended = false;
}

void AV_MovieTexture::urlChanged()
{
    // The next decoder starts with its own defaults.
    m_described = m_loaded = m_deblocking = m_deringing = m_planar = false;
}

/// Media of their own, on their own clock, start where they would be had the scene played up to here: the
/// time since the startTime, or since the change that brought the movie in, whichever came later. A movie
/// that does not loop and would have ended shows its last picture. The presentation's own streams stand at
/// the scene's time already.
bool AV_MovieTexture::placeMedia()
{
    AV_MediaContext& context = *getContext();
    const double since = getScene().getTime() - std::max(m_range.start, m_cameIn);
    const double duration = context.getDuration();
    if (since < kFrameAfterStart || !context.getMediaObject().hasOwnSession() || !(duration > 0))
        return false;
    const bool looping = m_loop && m_loop->getValue();
    context.playToEnd(looping ? std::fmod(since, duration) : std::min(since, duration));
    return true;
}

OS_Status AV_MovieTexture::start(double time)
{
    if (auto* primary = getPrimary<AV_MovieTexture>(); primary && primary != this)
        return primary->isStarted() ? kOk : primary->start(time);
    if (isStarted())
        OS_LOG_WARNING("texture", "%s is started again while it plays", getName());
    return AV_Texture::start(time);
}

OS_Status AV_MovieTexture::stop()
{
    if (auto* primary = getPrimary<AV_MovieTexture>(); primary && primary != this)
        return primary->isStarted() ? primary->stop() : kOk;
    if (!isStarted())
        OS_LOG_WARNING("texture", "%s is stopped again", getName());
    return AV_Texture::stop();
}

AV_Image AV_MovieTexture::getImage() const
{
    const auto* primary = getPrimary<AV_MovieTexture>();
    AV_Image image;
    if (primary && primary->m_loaded && !primary->hasFailed() && primary->getContext())
        std::ignore = primary->getContext()->readPicture(image);
    return image;
}

OS_Status AV_MovieTexture::render(RE_Renderer& renderer, double /*time*/)
{
    if (const AV_Image image = getImage(); !image.texels.empty())
        upload(graphicsOf(renderer), image);
    return kOk;
}

bool AV_MovieTexture::needRender(RE_Renderer& renderer)
{
    if (claimNode())
        std::ignore = becomePrimary();
    auto* primary = getPrimary<AV_MovieTexture>();
    if (!primary)
        return false;
    // Whichever object of the node comes first does the step: the primary may be drawn later, or not at all.
    primary->step(graphicsOf(renderer));
    return primary->m_newPicture;
}

void AV_MovieTexture::step(RE_GraphicRenderer& graphics)
{
    const AV_Scene& scene = getScene();
    if (std::exchange(m_lastStep, scene.getFrameNumber()) == scene.getFrameNumber())
        return;
    m_newPicture = false;
    if (AV_MediaContext* context = getContext()) {
        using Filter = AV_Scene::PostFilter;
        sendFilter<kPropertyDeblocking>(*context, "deblocking", m_deblocking,
                                        scene.isPostFilterOn(Filter::kDeblocking));
        sendFilter<kPropertyDeringing>(*context, "deringing", m_deringing,
                                       scene.isPostFilterOn(Filter::kDeringing));
    }
    if (followTimeRange(scene.getTime()) && isMediaReady())
        readFrame(graphics);
}

/// Whether the video should run.
bool AV_MovieTexture::followTimeRange(double time)
{
    // A movie whose media have not started yet, or never will, as when its url cannot be opened, keeps to its
    // range too, and tells each change once.
    const bool toldActive = m_isActive && m_isActive->getValue();
    if (!isMediaStarted()) {
        if (m_ended || !m_range.isActiveAt(time)) {
            if (toldActive && m_range.isPastStop(time))
                send(m_isActive, false);
            return false;
        }
        if (!toldActive)
            send(m_isActive, true);
    } else if (m_range.isPastStop(time)) {
        stopMedia();
        send(m_isActive, false);
        return false;
    }
    return true;
}

void AV_MovieTexture::readFrame(RE_GraphicRenderer& graphics)
{
    if (!choosePictureFormat())
        return;
    AV_MediaContext& context = *getContext();
    UT_DecodedUnit frame;
    OS_Status fetched = context.fetchFrame(frame);
    if (fetched == kEndOfStream) {
        if (!m_loop || !m_loop->getValue())
            return endPlay();
        // The next loop is due already.
        context.restart();
        fetched = context.fetchFrame(frame);
    }
    if (fetched != kOk)
        return;

    AV_Image picture;
    if (const OS_Status status = context.readPicture(picture); status != kOk) {
        // Data that are too short cost only this picture.
        if (status != kDecoderError)
            setFailed();
        return;
    }
    // Another holder of the context may have changed the format.
    m_planar = picture.format == kPictureFormatYUV420;
    if (std::exchange(m_described, true)) {
        showPicture(graphics, frame, picture);
        return;
    }

    reportTransparency(picture.transparent);
    if (!getScene().checkDirectBlit(picture.width, picture.height))
        m_directBlitAllowed = false;
    // Texels of another size serve the texture path, and only planes meant for the screen are lost.
    if (m_directBlitAllowed || !m_planar)
        showPicture(graphics, frame, picture);
    // Last, since the routes may take the media away.
    send(m_duration, context.getDuration());
}

/// At the end of its media, or of the range that a MediaControl plays, a movie that does not loop stops
/// with its last picture.
void AV_MovieTexture::endPlay()
{
    stopMedia();
    m_ended = true;
    send(m_isActive, false);
}

/// Asks the decoder for planar pictures while they go straight to the screen, and else for texels. False when
/// the decoder gives neither what the path needs.
bool AV_MovieTexture::choosePictureFormat()
{
    AV_Scene& scene = getScene();
    // A scene update makes the scene hope again for a direct blit that this video has turned down.
    if (!m_directBlitAllowed && scene.isDirectBlitActive())
        scene.giveUpDirectBlit();
    const bool direct = scene.isDirectBlitActive();
    if (direct == m_planar)
        return true;

    const bool switched =
        getContext()->set<kPropertyPictureFormat>(direct ? kPictureFormatYUV420 : kPictureFormatTexels)
        == kOk;
    m_planar = direct && switched;
    m_loaded = false;
    // The format applies from the next picture on, which this very frame may fetch.
    if (switched)
        return true;
    OS_LOG_WARNING("texture", "%s is drawn in the scene: its video decoder gives no YUV pictures", getName());
    OS_ASSERT_TEXT(direct, "0");
    m_directBlitAllowed = false;
    scene.giveUpDirectBlit();
    // Its texels go through the texture path, in this frame too.
    return direct;
}

void AV_MovieTexture::showPicture(RE_GraphicRenderer& graphics, const UT_DecodedUnit& frame,
                                  const AV_Image& picture)
{
    m_newPicture = true;
    m_loaded = !m_planar;
    if (m_planar)
        blit(graphics, *static_cast<const UT_YUVPicture*>(frame.data));
    else
        applyKey(picture);
}

void AV_MovieTexture::blit(RE_GraphicRenderer& graphics, const UT_YUVPicture& planes) const
{
    const std::span<uint8_t> screen = graphics.lockScreenPixels();
    if (screen.empty()) {
        OS_LOG_WARNING("texture", "%s is not shown: the window's pixels cannot be reached", getName());
        return;
    }
    const auto format = static_cast<UT_PixelFormat>(getScene().getScreenFourCC());
    const int bitsPerPixel = getScene().getScreenBitsPerPixel();
    const int pitch = graphics.getScreenPitch();
    // Where the screen still shows the picture before this one, only what differs from it is converted.
    const std::optional<UT_PreviousPicture> previous = getContext()->get<kPropertyPreviousPicture>();
    const uint64_t shown = graphics.getScreenPicture();
    const bool showsPrevious = previous && shown != 0 && shown == previous->number;
    graphics.noteScreenPicture(0);
    // The surface has the size of the frame, which the host may have made another than the video's.
    if (!UT_ConvertChangedPixels(planes, showsPrevious ? &previous->planes : nullptr, format, bitsPerPixel,
                                 screen.data(), graphics.getWidth(), graphics.getHeight(), pitch)) {
        const auto fourCC = std::bit_cast<std::array<char, 4>>(format);
        OS_LOG_WARNING("texture", "unsupported screen mode : %.4s / %d bits per pixels", fourCC.data(),
                       bitsPerPixel);
    } else if (previous) {
        graphics.noteScreenPicture(previous->lastNumber);
    }
    graphics.unlockScreenPixels();
}
