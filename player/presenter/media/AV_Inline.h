#pragma once

#include "player/presenter/media/AV_MediaCreator.h"

/// Shows the presentation of the first of its URLs that opens, as a scene of its own within this one.
///
/// URLs are relative to the top scene. Opening takes a step in each first pass. When the whole scene pauses,
/// a presentation that plays pauses with it and goes on, with its scene as it stands, when the scene plays
/// on; any other stop closes everything, so that the presentation begins again at the next start.
class AV_Inline final : public AV_MediaCreator {
public:
    AV_Inline(AV_Object& parent, SG_Node* node, AV_Object* layer);

    [[nodiscard]] ML_MediaObject* getMainMediaObject() const override { return m_media.get(); }

    void update(SG_Field* field) override;
    OS_Status start(double time) override;
    OS_Status stop() override;
    void prepare(RE_Renderer& renderer, bool parentChanged) override;
    /// It opens its scene step by step in the first pass.
    [[nodiscard]] bool isPrepareIdleWhenClean() const override { return false; }
    OS_Status render(RE_Renderer& renderer, double time) override;
    bool needRender(RE_Renderer&) override { return true; }
    [[nodiscard]] bool changesUnasked() const override { return true; }
    OS_Status processEvent(AV_Event& event) override;

private:
    enum class State { kClosed, kOpening, kStarting, kPlaying, kReady, kFailed };

    OS_Status init() override;
    OS_Status destroy() override;

    void readScene(const RE_GraphicRenderer& graphics);
    void openUrl();
    /// Says why, unless `status` is kOk: the other causes have said so already.
    void skipUrl(OS_Status status = kOk);
    void reportNoRoom(const ML_MediaObject& sceneMedia);
    [[nodiscard]] bool isOpenAbove() const;
    void awaitOpening();
    void awaitPlaying();
    void setUpScene(const RE_GraphicRenderer& graphics);
    void close();

    void applyUpdates();
    void pushScale(RE_GraphicRenderer& graphics) const;

    SG_MFString* m_url = nullptr;
    int m_urlIndex = -1;
    std::string m_currentUrl;
    ML_MediaHandle m_media;
    State m_state = State::kClosed;
    double m_lateStart = 0; ///< How long after the change that brought it in the Inline was started.
    AV_Vector2 m_scale{1, 1};
};
