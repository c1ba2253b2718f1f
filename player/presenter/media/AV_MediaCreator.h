#pragma once

#include "general/scenegraph/SG_Scene.h"
#include "player/presenter/AV_Object.h"
#include "player/presenter/media/AV_MediaContext.h"

#include <map>
#include <memory>
#include <string>

class AV_ImageProxy;
class SG_XMLPrinterVisitor;

/// How far a step towards playing some media got.
enum class AV_MediaResult { kDone = 0, kTryAgain = 1, kFailed = 2 };

/// Shows the scene that a media object describes, and owns the media that its nodes open: the common part of
/// the scene root and of Inline.
class AV_MediaCreator : public AV_Object {
public:
    /// The size of a scene that states none.
    static constexpr int kUnknownSize = -1;

    /// `dumpKey` is the configuration key that names a file for the XML dump of the scene after each update.
    AV_MediaCreator(AV_Object& parent, SG_Node* node, AV_Object* layer, const char* dumpKey);
    ~AV_MediaCreator() override;

    /// Sets `context` to a reference on the context of a URL, which is opened unless it is in use already, or
    /// to null when the result is not kDone.
    AV_MediaResult createMediaObject(std::string_view url, AV_ContextHandle& context);
    /// The same for an entry of a list of URLs. A gap in the list is logged and fails.
    AV_MediaResult createMediaObject(const SG_MFString& urls, int index, AV_ContextHandle& context);
    /// What an AV_ContextHandle calls. The last reference takes the media object with it.
    void releaseMedia(AV_MediaContext& context);

    /// Either may be null.
    [[nodiscard]] virtual ML_MediaObject* getMainMediaObject() const = 0;
    [[nodiscard]] SG_Scene* getSceneGraph() const { return m_sceneGraph.get(); }
    /// Where the scene came from; empty when that is not known.
    [[nodiscard]] std::string getSourceURL() const;
    /// What the links of this owner's scene are relative to, for the host: it resolves a link against the
    /// presentation that it plays, which is right for the top scene (empty), but the scene that an Inline
    /// brings in has files of its own beside it.
    [[nodiscard]] std::string getLinkBase();
    /// A link as the host is to take it. One within the scene ("#name", or empty) stays as it is.
    [[nodiscard]] static std::string resolveLink(const std::string& url, const std::string& linkBase);

    /// Whether a scene unit is a pixel rather than half the width of the frame.
    [[nodiscard]] bool isPixelMetric() const { return m_pixelMetric; }
    [[nodiscard]] int getSceneWidth() const { return m_sceneWidth; }
    [[nodiscard]] int getSceneHeight() const { return m_sceneHeight; }

    /// The still images that this owner's textures have decoded, by URL. An entry lasts as long as a texture
    /// holds its image, or until it is set to null.
    [[nodiscard]] std::shared_ptr<const AV_ImageProxy> getImageProxy(std::string_view url) const;
    void setImageProxy(std::string_view url, const std::shared_ptr<const AV_ImageProxy>& proxy);

    [[nodiscard]] AV_MediaCreator& getMediaOwner() final { return *this; }

    /// Both pass the call on to the root object.
    OS_Status start(double time) override;
    OS_Status stop() override;

    /// The scene graph's notice before (null) and after its root node changes: replaces the root object.
    void update(SG_Field* field) override;

protected:
    /// For the scene root.
    AV_MediaCreator(AV_Scene& scene, const char* dumpKey);

    /// Makes an empty scene graph, observes it, and hands it to the main media object's decoders.
    void openSceneGraph();
    /// Removes the root object and lets the scene graph go, if there are any.
    void closeSceneGraph();

    void setPixelMetric(bool pixelMetric) { m_pixelMetric = pixelMetric; }
    void setSceneSize(int width, int height);
    /// Takes the size that the scene stream's configuration states.
    void readStatedSize();

    /// Applies the next update that is due at `time`, which may be ML_MediaObject::kOwnClock, to the open
    /// scene graph. Gives the status of decoding it, so kOk asks for another call.
    OS_Status applyNextUpdate(double time);

    /// Null without a scene or a root node that is presented. Anything that runs routes may change it.
    [[nodiscard]] AV_Object* getRoot() const { return m_root.get(); }
    /// Starts a root object that was made while this one was started.
    void startPendingRoot(double time);

private:
    /// An observer apart, so that it can leave the scene graph without leaving the owner's fields.
    class RootObserver final : public SG_Observer {
    public:
        explicit RootObserver(AV_MediaCreator& owner) : m_owner(owner) {}
        void update(SG_Field* field) override { m_owner.update(field); }

    private:
        AV_MediaCreator& m_owner;
    };

    [[nodiscard]] std::shared_ptr<AV_MediaContext> findOrMakeContext(ML_MediaHandle media,
                                                                     std::string_view url);

    std::unique_ptr<SG_Scene> m_sceneGraph;
    RootObserver m_rootObserver{*this};
    AV_Owned<> m_root;
    bool m_rootStartPending = false;
    double m_rootMadeAt = 0; ///< The time of the change that made the root object.

    bool m_pixelMetric = false;
    int m_sceneWidth = kUnknownSize;
    int m_sceneHeight = kUnknownSize;

    bool m_frozen = false; ///< Updates are decoded and dumped, but no longer applied.
    std::unique_ptr<SG_XMLPrinterVisitor> m_xmlDump;

    /// Several URLs may lead to one media object, and then to one context.
    std::map<std::string, std::shared_ptr<AV_MediaContext>, std::less<>> m_contexts;
    std::map<std::string, std::weak_ptr<const AV_ImageProxy>, std::less<>> m_imageProxies;
};
