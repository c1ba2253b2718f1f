/*
 * Serves as the base for objects that own a presentation: it shares media contexts and images by
 * URL, and turns the presentation's decoded frames into a scene graph with a tree of objects to
 * draw. openSceneGraph() hands an empty graph to the media, applyNextUpdate() applies one decoded
 * frame to it, update() rebuilds the root object when called with a field, and startPendingRoot()
 * starts that root later with a frame's time. closeSceneGraph() undoes this and needs the media
 * object still in place.
 */
#include "player/presenter/media/AV_MediaCreator.h"

#include "general/os/OS_Config.h"
#include "general/os/OS_Debug.h"
#include "general/scenegraph/commands/SG_Frame.h"
#include "general/scenegraph/text/SG_XMLPrinterVisitor.h"
#include "general/util/UT_URL.h"
#include "player/media/ML_MediaSession.h"
#include "player/presenter/AV_Scene.h"
#include "player/presenter/scene/AV_SceneAccess.h"

namespace {

std::unique_ptr<SG_XMLPrinterVisitor> openDump(const char* key)
{
    const char* path = OS_getConfig(key);
    return path ? std::make_unique<SG_XMLPrinterVisitor>(std::string(path)) : nullptr;
}

} // namespace

AV_MediaCreator::AV_MediaCreator(AV_Object& parent, SG_Node* node, AV_Object* layer, const char* dumpKey)
    : AV_Object(parent, node, layer), m_xmlDump(openDump(dumpKey))
{}

AV_MediaCreator::AV_MediaCreator(AV_Scene& scene, const char* dumpKey)
    : AV_Object(scene), m_xmlDump(openDump(dumpKey))
{}

AV_MediaCreator::~AV_MediaCreator() = default;

AV_MediaResult AV_MediaCreator::createMediaObject(std::string_view url, AV_ContextHandle& context)
{
    // The handle may hold the last reference to this very URL, and letting it go erases the map
    // entry, so the lookup has to come afterwards.
    context.reset();
    auto entry = m_contexts.find(url);
    if (entry == m_contexts.end()) {
        ML_MediaObject* mainMedia = getMainMediaObject();
        if (!mainMedia) {
            OS_LOG_ERROR("media", "%.*s is not opened: the scene has no presentation to open it from",
                         OS_VIEW_ARGS(url));
            return AV_MediaResult::kFailed;
        }
        ML_MediaHandle media;
        // A failed open stores nothing, so a caller that gets kTryAgain can simply ask again.
        if (const OS_Status status = mainMedia->openChild(url, media); status != kOk)
            return status == kODNotYetAvailable ? AV_MediaResult::kTryAgain : AV_MediaResult::kFailed;
        entry = m_contexts.emplace(url, findOrMakeContext(std::move(media), url)).first;
    }
    entry->second->addRef();
    context.reset(entry->second.get());
    return AV_MediaResult::kDone;
}

AV_MediaResult AV_MediaCreator::createMediaObject(const SG_MFString& urls, int index,
                                                  AV_ContextHandle& context)
{
    if (const std::string* url = urls.getString(index))
        return createMediaObject(*url, context);
    context.reset();
    OS_LOG_ERROR("media", "The url has no entry %d to open", index);
    return AV_MediaResult::kFailed;
}

/// "od:3" and "OD:3" are one media object with one decoder, and its pictures can have only one keeper.
std::shared_ptr<AV_MediaContext> AV_MediaCreator::findOrMakeContext(ML_MediaHandle media,
                                                                    std::string_view url)
{
    // Compares the media, not the spelling of the URL. A match returns the context for a second
    // key and leaves the scene's media count alone, since releaseMedia() lowers it once per
    // context.
    for (const auto& [knownUrl, context] : m_contexts) {
        if (&context->getMediaObject() == media.get())
            return context;
    }
    getScene().incrementMediaCount();
    return std::make_shared<AV_MediaContext>(*this, std::move(media), url);
}

void AV_MediaCreator::releaseMedia(AV_MediaContext& context)
{
    if (context.release() > 0)
        return;
    // One context may be stored under several URLs, so each entry that holds it goes. The address
    // is captured beforehand, as the context can die with the last entry.
    std::erase_if(m_contexts,
                  [released = &context](const auto& entry) { return entry.second.get() == released; });
    getScene().decrementMediaCount();
}

std::string AV_MediaCreator::getSourceURL() const
{
    const ML_MediaObject* media = getMainMediaObject();
    const ML_MediaSession* session = media ? media->getSession() : nullptr;
    return session ? session->getURL() : std::string();
}

std::string AV_MediaCreator::getLinkBase()
{
    // An empty base tells resolveLink() to leave links as written, which is what the top scene
    // gets.
    return this == &getScene() ? std::string() : getSourceURL();
}

std::string AV_MediaCreator::resolveLink(const std::string& url, const std::string& linkBase)
{
    if (linkBase.empty() || url.empty() || url.starts_with('#'))
        return url;
    return UT_resolveURL(url, linkBase);
}

std::shared_ptr<const AV_ImageProxy> AV_MediaCreator::getImageProxy(std::string_view url) const
{
    if (url.empty())
        OS_LOG_WARNING("texture", "A shared image is looked up without a url");
    const auto entry = m_imageProxies.find(url);
    // The map holds weak references: an image that has been freed gives nullptr just like an
    // unknown URL.
    return entry == m_imageProxies.end() ? nullptr : entry->second.lock();
}

void AV_MediaCreator::setImageProxy(std::string_view url, const std::shared_ptr<const AV_ImageProxy>& proxy)
{
    m_imageProxies.insert_or_assign(std::string(url), proxy);
    std::erase_if(m_imageProxies, [](const auto& entry) { return entry.second.expired(); });
}

OS_Status AV_MediaCreator::start(double time)
{
    OS_TRY(AV_Object::start(time));
    // The root starts right here, so a pending start is cancelled; otherwise startPendingRoot()
    // would start it again.
    m_rootStartPending = false;
    if (m_root)
        std::ignore = m_root->start(time);
    return kOk;
}

OS_Status AV_MediaCreator::stop()
{
    OS_TRY(AV_Object::stop());
    if (m_root)
        std::ignore = m_root->stop();
    return kOk;
}

void AV_MediaCreator::update(SG_Field* field)
{
    getScene().invalidate();
    if (m_root && isStarted())
        std::ignore = m_root->stop();
    m_root.reset();
    if (!field || !m_sceneGraph)
        return;

    m_root = create(*this, m_sceneGraph->getRootNode(), nullptr);
    // There is no frame time to start with here, so a running object leaves the start to
    // startPendingRoot() and notes when the change happened.
    m_rootStartPending = isStarted();
    m_rootMadeAt = getScene().getTimeOfChange();
    if (m_root)
        std::ignore = m_root->initialise();
}

void AV_MediaCreator::startPendingRoot(double time)
{
    if (!m_root || !std::exchange(m_rootStartPending, false))
        return;
    // The root starts as if at its change: if a command at 5.0 made it and the frame is drawn at
    // 5.2, the time of change reads 5.0 during start() and is then put back.
    const std::optional<double> before = getScene().setTimeOfChange(m_rootMadeAt);
    std::ignore = m_root->start(time);
    getScene().setTimeOfChange(before);
}

void AV_MediaCreator::openSceneGraph()
{
    // An Inline's objects are drawn under the top scene's mutex, so that one has to guard its nodes too.
    const SG_Scene* top = getScene().getSceneGraph();
    m_sceneGraph = top ? std::make_unique<SG_Scene>(top->getMutex()) : std::make_unique<SG_Scene>();
    m_sceneGraph->addObserver(m_rootObserver);
    if (ML_MediaObject* media = getMainMediaObject())
        std::ignore = media->set<kPropertyScene>(m_sceneGraph.get());
}

void AV_MediaCreator::closeSceneGraph()
{
    if (!m_sceneGraph)
        return;
    // Commands may be running on the scene graph further up the stack, so it is freed like an object.
    const AV_SceneAccess access(m_sceneGraph.get());
    // The objects go while their nodes still exist, and the media lose their pointer before the
    // graph is disposed of.
    m_rootObserver.stopObserving();
    m_root.reset();
    if (ML_MediaObject* media = getMainMediaObject())
        std::ignore = media->set<kPropertyScene>(nullptr);
    SG_DeferredFree::dispose(std::move(m_sceneGraph));
    getScene().invalidate();
}

void AV_MediaCreator::setSceneSize(int width, int height)
{
    m_sceneWidth = width;
    m_sceneHeight = height;
}

void AV_MediaCreator::readStatedSize()
{
    ML_MediaObject* media = getMainMediaObject();
    if (!media)
        return;
    const std::optional<uint32_t> width = media->get<kPropertySceneWidth>();
    const std::optional<uint32_t> height = media->get<kPropertySceneHeight>();
    // One dimension alone is ignored, and the size set earlier stays.
    if (width && height)
        setSceneSize(static_cast<int>(*width), static_cast<int>(*height));
}

OS_Status AV_MediaCreator::applyNextUpdate(double time)
{
    // A command may close the scene graph, which then lasts only as long as this scope.
    const SG_DeferredFree deferred;
    // This pointer outlasts a command that empties m_sceneGraph, thanks to the deferred freeing,
    // so the dump below can still use it.
    SG_Scene* sceneGraph = m_sceneGraph.get();
    ML_MediaObject* media = getMainMediaObject();
    if (!sceneGraph || !media)
        return kNoData;

    UT_DecodedUnit unit;
    OS_TRY(media->decode(time, unit));
    const std::unique_ptr<SG_Frame> frame(static_cast<SG_Frame*>(unit.data));
    // Once frozen, later frames are still decoded, freed and reported as kOk but not applied, so
    // callers that loop until the data run out still use them up.
    if (frame && !m_frozen) {
        // The top scene's commands are on the presentation's time, an Inline's on a time of its own.
        const bool onSceneTime = this == &getScene();
        const std::optional<double> before =
            onSceneTime ? getScene().setTimeOfChange(unit.time) : getScene().setTimeOfChange(std::nullopt);
        frame->apply(*sceneGraph);
        getScene().setTimeOfChange(before);
        m_frozen = OS_getConfigFlag("presenter.onlyFirstUpdate", false);
    }
    getScene().invalidate();
    if (m_xmlDump)
        m_xmlDump->dumpScene(*sceneGraph, unit.time);
    return kOk;
}
