/*
 * Carries a scene object from creation through initialise() to remove(), and gives it the means to
 * watch fields, mark changes and report errors. The phase ties the steps together: it decides
 * whether a removal runs at once or waits, and whether there is anything to undo. Objects share
 * counters in their scene (objects made, initialisations under way, objects that change unasked),
 * so what initialise() adds, remove() has to take back. Changes travel the other way, from an
 * object up through its parents to the groups that must prepare it again.
 */
#include "player/presenter/AV_Object.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Interrupt.h"
#include "general/util/UT_Text.h"
#include "lumisto/status_messages.h"
#include "player/presenter/AV_Scene.h"

namespace {

// Every USE makes objects of its own, so a small scene can ask for billions; and nodes that are added through
// events or inlined nest deeper than one scene graph may.
constexpr size_t kMaxObjects = 500'000;
constexpr int kMaxDepth = 2 * SG_Node::kMaxDepth;

} // namespace

// While init() is on the stack the object is only flagged, and initialise() carries the removal
// out once init() has returned. Destroying it here would pull its parts from under the running
// init().
void AV_Remover::operator()(AV_Object* object) const
{
    if (object->m_phase == AV_Object::Phase::kInitialising)
        object->m_phase = AV_Object::Phase::kRemovalPending;
    else
        object->remove();
}

AV_Object::AV_Object(AV_Object& parent, SG_Node* node, AV_Object* layer)
    : m_scene(parent.m_scene), m_parent(&parent), m_layer(layer), m_node(node)
{}

thread_local uint64_t AV_Object::t_changes = 0;
thread_local uint64_t AV_Object::t_prepared = 0;
thread_local uint64_t AV_Object::t_rendered = 0;

AV_Owned<> AV_Object::create(AV_Object& parent, SG_Node* node, AV_Object* layer)
{
    AV_Owned<> object = create<AV_Object>(parent, node, layer);
    return object && object->canStandAlone() ? std::move(object) : nullptr;
}

// Tells whether `node` may get an object below this one. The walk up to the scene serves two
// checks: meeting the same node again means that it would contain itself without end, and the
// number of objects passed, this one and the scene included, is the depth.
bool AV_Object::mayAdopt(const SG_Node& node) const
{
    // A process that is asked to end needs no more of the scene, and making it can take seconds.
    if (m_removed || node.isDeleted() || OS_isInterruptRequested())
        return false;
    int depth = 0;
    for (const AV_Object* ancestor = this; ancestor; ancestor = ancestor->m_parent, ++depth) {
        if (ancestor->getNode() == &node)
            return false;
    }
    if (depth >= kMaxDepth) {
        if (m_scene.isFirstRefusal(AV_Scene::Refusal::kObjectDepth))
            OS_LOG_ERROR(
                "error",
                "The scene nests more than %d nodes deep: the node %s and those below it are left out",
                kMaxDepth, node.getTypeName().c_str());
        return false;
    }
    // The count rises in initialise(), not at construction, so an object that is made but never
    // initialised does not use up the limit.
    if (m_scene.m_objectCount >= kMaxObjects) {
        if (m_scene.isFirstRefusal(AV_Scene::Refusal::kObjectCount))
            OS_LOG_ERROR("error",
                         "The scene needs more than %zu objects, one for each use of a node: the node %s and "
                         "those after it are left out",
                         kMaxObjects, node.getTypeName().c_str());
        return false;
    }
    return true;
}

OS_Status AV_Object::initialise()
{
    // Keeps this object's memory until the function returns, as the remove() below may dispose of
    // it.
    const SG_DeferredFree deferred;
    ++m_scene.m_objectCount;
    ++m_scene.m_initialising;
    m_phase = Phase::kInitialising;
    const OS_Status status = OS_guarded([this] { return init(); });
    recountChangesUnasked();
    AV_Scene& scene = m_scene;
    // The phase has to be kInitialised before remove() is called, since remove() skips destroy()
    // and the counters in any other phase.
    if (std::exchange(m_phase, Phase::kInitialised) == Phase::kRemovalPending)
        remove();
    // Nested calls count up and down, as 1, 2, 1, 0 for an owner with one part, so the postponed
    // work waits for the outermost object. Each round takes the whole list away first, because the
    // work may add to it while it runs; the outer loop then picks up what was added.
    if (--scene.m_initialising == 0)
        while (!scene.m_afterInitialising.empty())
            for (const auto& work : std::exchange(scene.m_afterInitialising, {}))
                work();
    return status;
}

void AV_Object::remove()
{
    const SG_DeferredFree deferred;
    // An object that was never initialised has not been counted and has had no init() to undo, so
    // it is only marked and freed.
    if (m_phase == Phase::kInitialised) {
        stopObserving();
        // With the mask empty, a stopWatching() from within destroy() finds no bit for the node's
        // own fields and leaves the node alone.
        m_watchedFields = 0;
        if (OS_guarded([this] { return destroy(); }) != kOk)
            OS_LOG_WARNING("update", "%s did not let go of all it held",
                           m_node ? m_node->getTypeName().c_str() : "A node");
        // Frees the place, so that another object of the node can succeed with claimNode().
        if (isPrimary())
            m_node->setPresenter(nullptr);
        --m_scene.m_objectCount;
        if (m_countedAsUnasked)
            --m_scene.m_unaskedChangers;
        m_countedAsUnasked = false;
    }
    // Set only after destroy(), so a send() made there still reaches its field.
    m_removed = true;
    SG_DeferredFree::dispose(std::unique_ptr<AV_Object>(this));
}

// Compares the present answer with the one last counted, so that repeated calls change the scene's
// total by at most one for this object. After removal it does nothing, as remove() has already
// taken the object out of the total.
void AV_Object::recountChangesUnasked()
{
    const bool unasked = changesUnasked();
    if (unasked == m_countedAsUnasked || m_removed)
        return;
    m_countedAsUnasked = unasked;
    if (unasked)
        ++m_scene.m_unaskedChangers;
    else
        --m_scene.m_unaskedChangers;
}

// Climbs to the scene and lists each group child on the way with its group. Parts have no position
// and are passed over: a change in a material goes by the appearance to the Shape, which is listed
// if it is a group's child, and then on to the groups above. Stopping at the first listed object
// keeps repeated marks cheap.
void AV_Object::listChanges()
{
    for (AV_Object* object = this; object->m_parent; object = object->m_parent) {
        // An object on its way out has no more frames.
        if (object->m_removed || object->m_phase == Phase::kRemovalPending)
            return;
        if (object->m_position == kNoGroup)
            continue;
        // A listed child's group is listed too, or prepared at every pass.
        if (object->m_listed)
            return;
        object->m_listed = true;
        object->m_parent->listChild(*object);
    }
}

OS_Status AV_Object::start(double /*time*/)
{
    m_started = true;
    return kOk;
}

OS_Status AV_Object::stop()
{
    m_started = false;
    return kOk;
}

void AV_Object::updateBindable(AV_BindableType /*type*/)
{
    OS_LOG_WARNING("bindable", "%s is told of a bound node, which it does not hold",
                   getNode()->getTypeName().c_str());
}

void AV_Object::setTexture(AV_Texture* texture)
{
    if (m_parent)
        m_parent->setTexture(texture);
}

const char* AV_Object::getName() const
{
    return m_node && !m_node->getDEFName().empty() ? m_node->getDEFName().c_str() : "noName";
}

std::string AV_Object::describe() const
{
    if (!m_node)
        return "the scene";
    if (!m_node->getDEFName().empty())
        return m_node->getTypeName() + " " + m_node->getDEFName();
    if (m_node->getSourceLine() > 0)
        return UT_format("%s at scene line %d", m_node->getTypeName().c_str(), m_node->getSourceLine());
    return m_node->getTypeName();
}

void AV_Object::reportUnusableMedia(const std::string& url, OS_Status status, const char* failure)
{
    // A node without media, as a Background2D of a colour, has nothing to say; a stream without a decoder is
    // named by the media layer, with its kind.
    if (url.empty() || status == kNoDecoderForObjectType)
        return;
    std::string message = UT_format("%s: \"%s\" %s", describe().c_str(), url.c_str(), failure);
    if (status != kOk)
        message += std::string(": ") + OS_getErrorString(status);
    // The complete text is what counts as a repeat, so the same URL that fails with another status
    // is a new report.
    if (m_scene.isFirstReport(message))
        OS_LOG_ERROR("media", "%s", message.c_str());
}

void AV_Object::reportOtherStream(const std::string& url, OD_StreamType found, const char* wanted)
{
    std::string kind;
    switch (found) {
    case OD_StreamType::kSceneDescription: kind = "a presentation with a scene"; break;
    case OD_StreamType::kVisual: kind = "a video or picture stream"; break;
    case OD_StreamType::kAudio: kind = "a sound stream"; break;
    default: kind = UT_format("a stream of type %u", static_cast<unsigned>(found)); break;
    }
    std::string failure = "is " + kind + ", not " + wanted;
    // As a file names one: it brings a scene of its own, or else the one that the player gives a file of
    // video and sound.
    if (found == OD_StreamType::kSceneDescription)
        failure += ": an Inline brings a presentation into the scene";
    // kOk keeps an error string from being added: the text ends as in "is a sound stream, not a
    // picture".
    reportUnusableMedia(url, kOk, failure.c_str());
}

OS_Status AV_Object::missingField(const char* field, const char* place)
{
    OS_LOG_ERROR("error", "%s field missing in %s (BIFS codec problem ?)", field, place);
    return kInternalError;
}

// Index 5 gives 1 << 5 = 32. A field of another node, or one with an index of 64 or more, gives 0
// and has to be observed singly; the range check also keeps the shift defined.
uint64_t AV_Object::watchBit(const SG_Field& field) const
{
    const int index = field.getIndex();
    constexpr int kBits = 64;
    return field.getContainer() == m_node.get() && index >= 0 && index < kBits ? uint64_t{1} << index : 0;
}

bool AV_Object::watches(const SG_Field& field) const
{
    return (m_watchedFields & watchBit(field)) != 0;
}

void AV_Object::startWatching(SG_Field& field)
{
    const uint64_t bit = watchBit(field);
    if (!bit)
        return field.addObserver(*this);
    // Only the first watched field registers the object with the node; later ones just add their
    // bit.
    if (!m_watchedFields)
        m_node->addFieldWatcher(*this);
    m_watchedFields |= bit;
}

void AV_Object::stopWatching(SG_Field& field)
{
    const uint64_t bit = watchBit(field);
    if (!bit)
        return field.removeObserver(*this);
    // The mask is cleared within the condition. From 0b101, dropping field 0 leaves 0b100 and the
    // entry stays; dropping field 2 then leaves 0 and the entry goes. Testing the bit first
    // prevents a second removal for a field that is not watched.
    if ((m_watchedFields & bit) && !(m_watchedFields &= ~bit))
        m_node->removeFieldWatcher(*this);
}

bool AV_Object::claimNode()
{
    // Also false when this object is the primary already, so true comes just once per claim and
    // can guard work to be done once.
    if (m_removed || !m_node || m_node->getPresenter())
        return false;
    m_node->setPresenter(this);
    return true;
}

void AV_Object::renderPart(AV_Object& part, RE_Renderer& renderer, double time)
{
    if (part.render(renderer, time) != kOk)
        OS_LOG_WARNING("render", "%s could not be drawn",
                       part.getNode() ? part.getNode()->getTypeName().c_str() : "A node");
}
