#pragma once

#include "player/presenter/AV_PointerArray.h"
#include "player/presenter/CL_Shell.h"
#include "player/presenter/bindable/AV_BindableManager.h"
#include "player/presenter/media/AV_MediaCreator.h"
#include "player/presenter/scene/AV_CommandBudget.h"
#include "player/presenter/scene/AV_ExactClip.h"
#include "player/presenter/scene/AV_FrameStatistics.h"
#include "player/presenter/scene/AV_HostThread.h"
#include "player/presenter/scene/AV_KeySequence.h"
#include "player/presenter/scene/AV_PointerRouter.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class AV_Background2D;
class AV_GUIPanel;
class SG_PrintVisitor;

/// The root of the scene objects: applies the updates of the scene stream, draws a frame, routes input.
///
/// Owned by the client, and called on the host's thread only. A callback of the shell must not delete it.
///
///     AV_Scene scene(renderer, media, shell);
///     OS_TRY(scene.init());
///     OS_TRY(scene.start(0.0));
///     OS_TRY(scene.render(renderer, time));   // once a frame, then show the graphic renderer's clip
///     OS_TRY(scene.processEvent(event));
///     OS_TRY(scene.stop());
///     OS_TRY(scene.destroy());                // before the renderer is released
class AV_Scene final : public AV_MediaCreator {
public:
    enum class PostFilter { kDeblocking = 1, kDeringing = 2 };

    /// The renderer and the shell must outlive the scene. `media`, the root media object, and `shell` may be
    /// null. The scene holds the media object until destroy().
    AV_Scene(RE_Renderer& renderer, ML_MediaHandle media, CL_Shell* shell);
    ~AV_Scene() override;

    /// kInternalError unless the media object is open and its primary stream describes a scene.
    OS_Status init() override;
    /// Also after a failed init(), or twice. The destructor calls it.
    OS_Status destroy() override;

    OS_Status start(double time) override;
    OS_Status stop() override;

    /// Draws the frame for a media time, and leaves what has to be shown as the graphic renderer's clip.
    /// Does nothing while the scene is stopped.
    OS_Status render(RE_Renderer& renderer, double time) override;
    bool needRender(RE_Renderer&) override { return true; }

    /// Takes pointer, key and volume events. kInternalError without a graphic renderer.
    OS_Status processEvent(AV_Event& event) override;

    /// Has the next frame drawn in full. The client calls it whenever the frame's pixels are lost.
    void invalidate() { markChanged(); }
    /// In the second pass: whether objects may have gone since the first, and their occluders with them.
    [[nodiscard]] bool isInvalidated() const { return isChanged(); }

    void setTextureFiltering(bool on) { m_textureFiltering = on; }
    [[nodiscard]] bool getTextureFiltering() const { return m_textureFiltering; }
    void setShowStatistics(bool on);
    [[nodiscard]] bool isPostFilterOn(PostFilter filter) const;

    /// Whether a video goes straight to the screen, so that there is no frame to show.
    [[nodiscard]] bool isDirectBlitActive() const { return m_directBlitPossible && m_screenFormat; }
    /// Frames whose passes have run: a still scene skips them.
    [[nodiscard]] uint64_t countPasses() const { return m_passes; }
    /// Whether the first pass under way may leave out the subtrees in which nothing has changed: not when
    /// the frame is drawn in full, nor while objects poll media or a sub-scene.
    [[nodiscard]] bool maySkipCleanObjects() const { return !m_preparingInFull && m_unaskedChangers == 0; }
    [[nodiscard]] bool canBlitDirectly() const override { return m_directBlitPossible; }
    [[nodiscard]] uint32_t getScreenFourCC() const { return m_screenFormat ? m_screenFormat->fourCC : 0; }
    [[nodiscard]] int getScreenBitsPerPixel() const
    {
        return m_screenFormat ? m_screenFormat->bitsPerPixel : 0;
    }
    /// Whether a video has the size of the scene. If not, that is logged and the direct blit is given up.
    bool checkDirectBlit(int videoWidth, int videoHeight);
    void giveUpDirectBlit() { m_directBlitPossible = false; }

    /// The time of the frame that is being drawn, or was last.
    [[nodiscard]] double getTime() const { return m_time; }
    /// The time of the command whose change is under way, else that of the frame: when what starts now would
    /// have started, had the scene played up to here rather than been built at a later time.
    [[nodiscard]] double getTimeOfChange() const { return m_changeTime.value_or(m_time); }
    /// Returns the time that was set before.
    std::optional<double> setTimeOfChange(std::optional<double> time)
    {
        return std::exchange(m_changeTime, time);
    }
    /// Whether the objects' ticks and the cascade that they begin are under way.
    [[nodiscard]] bool isTicking() const { return m_isTicking; }
    /// Frames a second of presentation time, over the last frames; 0 before the second frame.
    [[nodiscard]] double getFrameRate() const;
    /// The URL of the presentation, or empty before it is open.
    [[nodiscard]] std::string getURL() const;
    /// Counts the frames, for work that must be done once in each.
    [[nodiscard]] uint64_t getFrameNumber() const { return m_frameNumber; }
    [[nodiscard]] CL_Shell* getShell() const { return m_shell; }
    [[nodiscard]] RE_Renderer& getRenderer() const { return m_renderer; }
    [[nodiscard]] AV_HostThread& getHostThread() { return m_hostThread; }

    /// An object that wants tick() joins in its init() and leaves in its destroy().
    void addPreActivable(AV_Object& object) { m_preActivables.append(&object); }
    void removePreActivable(const AV_Object& object) { m_preActivables.remove(&object); }
    /// Asks for another round of AV_Object::endCascade() before the cascade under way ends, or at the end of
    /// the next one when none is under way.
    void awaitCascadeEnd() { m_cascadeAwaited = true; }

    /// Runs the work once the objects that are being made have all been initialised, or now when none are.
    /// A script's initialize() waits so, as the nodes after the script must be there to take its events.
    void afterInitialising(std::function<void()> work);

    /// Whether the message has not been given in this scene yet, as it would be by each copy of an inlined
    /// file; once it has given very many, every further one is old.
    [[nodiscard]] bool isFirstReport(const std::string& message);

    /// Forgets a group that is being destroyed, should the pointer be over it.
    void releaseObject(const AV_Object& object);

    [[nodiscard]] AV_CommandBudget& getCommandBudget() { return m_commandBudget; }

    /// Why a part of the scene is left out.
    enum class Refusal { kObjectCount, kObjectDepth, kPresentationCount, kPresentationDepth, kCount };
    /// True only the first time: a cause is logged once, however many nodes or URLs it meets.
    [[nodiscard]] bool isFirstRefusal(Refusal refusal)
    {
        return !std::exchange(m_refusals.at(static_cast<size_t>(refusal)), true);
    }

    /// The number of open media, for the statistics line.
    void incrementMediaCount() { ++m_mediaCount; }
    void decrementMediaCount() { --m_mediaCount; }

    [[nodiscard]] AV_BindableManager* getBindableManager() override { return &m_bindables; }
    void updateBindable(AV_BindableType type) override;

    [[nodiscard]] ML_MediaObject* getMainMediaObject() const override { return m_media.get(); }
    void update(SG_Field* field) override;

private:
    friend class AV_Object;

    void readSceneSize();
    OS_Status applyUpdates(double time);
    void noteDirectBlit(const char* occasion);
    void renderNothing(RE_GraphicRenderer& graphics);
    void renderDirectly(RE_Renderer& renderer);
    void tickObjects();
    void finishCascade();
    [[nodiscard]] RE_Rectangle composeFrame(RE_Renderer& renderer);
    /// Whether the frame would be the last one again: nothing has been marked since its passes began,
    /// nothing in the scene changes by itself, and the panel neither shows nor has just gone.
    [[nodiscard]] bool isStill();
    /// The frame of a still scene, for which nothing is drawn.
    [[nodiscard]] RE_Rectangle skipFrame(RE_GraphicRenderer& graphics);
    void finishFrame(RE_GraphicRenderer& graphics, const RE_Rectangle& changed);

    void handlePointer(RE_GraphicRenderer& graphics, AV_Event& event);
    void handleKey(RE_GraphicRenderer& graphics, uint32_t key);
    void runKeyCommand(RE_GraphicRenderer& graphics, uint32_t key);
    bool toggle(bool& option, const char* label);

    RE_Renderer& m_renderer;
    ML_MediaHandle m_media;
    CL_Shell* m_shell;
    std::unique_ptr<AV_GUIPanel> m_panel;
    std::unique_ptr<SG_PrintVisitor> m_textDump;

    AV_HostThread m_hostThread;
    AV_BindableManager m_bindables{*this};
    AV_Background2D* m_background = nullptr;
    AV_PointerArray<AV_Object> m_preActivables;
    std::vector<AV_Object*> m_ticking; ///< This frame's copy of the list above, which a tick may change.
    bool m_cascadeAwaited = false;
    bool m_isTicking = false;
    size_t m_objectCount = 0;
    std::array<bool, static_cast<size_t>(Refusal::kCount)> m_refusals{};
    int m_initialising = 0; ///< How many calls of AV_Object::initialise() are under way.
    std::vector<std::function<void()>> m_afterInitialising;
    std::set<std::string> m_reports;
    static constexpr size_t kRateFrames = 16;
    std::array<double, kRateFrames> m_frameTimes{}; ///< A ring of the times of the last frames.
    size_t m_unaskedChangers = 0;                   ///< Objects that change what they show by themselves.
    uint64_t m_changesBeforeLastPass = ~uint64_t{0};
    uint64_t m_passes = 0;
    bool m_panelWasInView = true;
    int m_mediaCount = 0;
    AV_CommandBudget m_commandBudget;

    double m_time = 0;
    std::optional<double> m_changeTime;
    uint64_t m_frameNumber = 0;
    RE_Rectangle m_lastFrame;
    AV_ExactClip m_exactClip;

    AV_PointerRouter m_pointer;
    AV_KeySequence m_overlaySequence;
    AV_FrameStatistics m_statistics;

    bool m_showStatistics = false;
    bool m_fastMode = true; ///< Redraw only what changed.
    bool m_preparingInFull = true;
    bool m_textureFiltering = true;
    bool m_antiAliasing = true;
    bool m_highQuality = true;
    bool m_deblocking = false;
    bool m_deringing = false;

    bool m_pureAudioVideo;
    bool m_directBlitPossible = false;
    std::optional<RE_ScreenFormat> m_screenFormat; ///< While the display grants direct access.
};
