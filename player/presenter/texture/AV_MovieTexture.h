#pragma once

#include "lumisto/picture.h"
#include "player/presenter/media/AV_TimeRange.h"
#include "player/presenter/texture/AV_Texture.h"

/// A texture that shows a video between its startTime and its stopTime. When the whole scene is that video
/// and the display allows it, the pictures go straight to the screen instead.
///
/// The node's primary object plays the video, and the others show its pictures. When it is removed, the next
/// of them to be drawn takes over.
class AV_MovieTexture final : public AV_Texture {
public:
    using AV_Texture::AV_Texture;

    [[nodiscard]] AV_Image getImage() const override;

    void update(SG_Field* field) override;
    OS_Status start(double time) override;
    OS_Status stop() override;
    /// Fetches the picture that is due, once a frame, and tells whether there was one.
    bool needRender(RE_Renderer& renderer) override;
    [[nodiscard]] bool changesUnasked() const override { return true; }
    OS_Status render(RE_Renderer& renderer, double time) override;
    [[nodiscard]] bool onlySetsUp() const override { return true; }
    [[nodiscard]] bool canBlitDirectly() const override { return true; }

private:
    OS_Status init() override;
    void urlChanged() override;
    bool placeMedia() override;

    OS_Status becomePrimary();
    void step(RE_GraphicRenderer& graphics);
    [[nodiscard]] bool followTimeRange(double time);
    void readFrame(RE_GraphicRenderer& graphics);
    void endPlay();
    [[nodiscard]] bool choosePictureFormat();
    void showPicture(RE_GraphicRenderer& graphics, const UT_DecodedUnit& frame, const AV_Image& picture);
    void blit(RE_GraphicRenderer& graphics, const UT_YUVPicture& planes) const;

    SG_SFTime* m_startTime = nullptr;
    SG_SFTime* m_stopTime = nullptr;
    SG_SFBool* m_loop = nullptr;
    SG_SFTime* m_duration = nullptr;
    SG_SFBool* m_isActive = nullptr;
    AV_TimeRange m_range;
    double m_cameIn = 0; ///< The scene's time of the change that brought the object in.

    uint64_t m_lastStep = 0; ///< The number of the frame.
    bool m_newPicture = false;
    bool m_ended = false;     ///< Played to its end, and not started again since.
    bool m_described = false; ///< The Shape and the scene know about the video of this URL.
    bool m_loaded = false;    ///< There has been a picture to show as a texture.
    bool m_deblocking = false;
    bool m_deringing = false;
    bool m_planar = false;
    bool m_directBlitAllowed = true;
};
