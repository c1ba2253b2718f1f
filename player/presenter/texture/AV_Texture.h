#pragma once

#include "player/presenter/media/AV_MediaCreator.h"
#include "player/presenter/texture/AV_ColorKey.h"
#include "player/presenter/texture/AV_ImageProxy.h"

#include <optional>
#include <string>

/// Gives a geometry an image to map. render() sets the image up in the graphic renderer, the geometry draws,
/// and endDraw() switches texturing off again.
///
/// A texture with a "url" field tries its URLs in order: it waits without limit for one that is opening,
/// moves on when one fails, and has failed after the last, until the field changes.
class AV_Texture : public AV_Object {
public:
    using AV_Object::AV_Object;

    /// What the texture shows; without texels while there is nothing. Valid until any texture fetches again.
    [[nodiscard]] virtual AV_Image getImage() const = 0;
    [[nodiscard]] virtual bool hasImage() const { return !getImage().texels.empty(); }
    /// -1 while unknown.
    [[nodiscard]] int getWidth() const { return getImage().width; }
    [[nodiscard]] int getHeight() const { return getImage().height; }

    virtual void endDraw(RE_GraphicRenderer& graphics) { graphics.setTexturing(false); }

    /// Whether render() does no more than set the image up, which endDraw() undoes, so that a Shape that
    /// draws nothing in the clip may be left out of the second pass.
    [[nodiscard]] virtual bool onlySetsUp() const { return false; }

    /// Borrows the key of the appearance's MaterialKey, or null, until the next call.
    void setKey(const AV_ColorKey* key) { m_key = key; }

    [[nodiscard]] bool hasFailed() const { return m_failed; }
    /// Empty when there is none.
    [[nodiscard]] const std::string& getCurrentUrl() const { return m_currentUrl; }

    /// For the "url" field: lets the media go, starts over with the first URL, and calls urlChanged().
    void update(SG_Field* field) override;
    [[nodiscard]] bool canStandAlone() const final { return false; }

protected:
    /// The format code of the texels, for RE_GraphicRenderer::setTexture().
    static constexpr int kTexelFormat = 2;

    /// Follows the "url" field.
    OS_Status init() override;
    OS_Status destroy() override;

    /// Where a texture drops the image of its previous URL.
    virtual void urlChanged() {}
    /// Where a texture places its media, open and checked, just before they start; true when it has placed
    /// them elsewhere than where they stand.
    virtual bool placeMedia() { return false; }

    /// Makes `image` the current texture and switches texturing on.
    static void upload(RE_GraphicRenderer& graphics, const AV_Image& image);
    /// Tells the Shape, if the texture is in one, whether the image has transparent pixels.
    void reportTransparency(bool transparent);
    /// Writes the alpha bytes of `image`, if there is a key.
    void applyKey(const AV_Image& image) const;

    /// Takes the media of the current URL a step further, from opening to playing. True when pictures can be
    /// fetched from getContext().
    [[nodiscard]] bool isMediaReady();
    [[nodiscard]] AV_MediaContext* getContext() const { return m_context.get(); }
    [[nodiscard]] bool isMediaStarted() const { return m_mediaStarted; }
    /// Both tell whether there was something to do.
    bool startMedia();
    bool stopMedia();
    void releaseMedia();

    /// For a still image: isMediaReady(), one fetch for each URL, and a copy of the picture. Null while that
    /// is not there yet, and after a failure. A property that cannot be read is reported to propertyFailed().
    [[nodiscard]] std::shared_ptr<const AV_ImageProxy> fetchStillImage();
    virtual void propertyFailed() {}
    /// Whether the media of the current URL, open and checked, is not to be started; the texture then fails
    /// without trying another URL.
    [[nodiscard]] virtual bool refusesToStart() { return false; }

    void setFailed() { m_failed = true; }
    void setCurrentUrl(std::string_view url) { m_currentUrl = url; }
    void resetUrl();
    void nextUrl();

private:
    void selectUrl(int index);
    [[nodiscard]] AV_MediaResult openMedia();
    [[nodiscard]] AV_MediaResult checkStreamType();
    [[nodiscard]] AV_MediaResult checkForMediaPlaying();
    [[nodiscard]] AV_MediaResult advanceMedia();

    SG_MFString* m_url = nullptr;
    std::optional<int> m_urlIndex; ///< Nothing once the list is exhausted.
    std::string m_currentUrl;
    AV_ContextHandle m_context;
    const AV_ColorKey* m_key = nullptr;
    bool m_failed = false;
    bool m_streamChecked = false;
    bool m_mediaStarted = false;
    bool m_playing = false;
    bool m_saidWhy = false; ///< The failure of the current URL has been told with its reason.
};
