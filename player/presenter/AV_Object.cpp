#include "player/presenter/AV_Object.h"

#include "general/os/OS_Debug.h"
#include "player/presenter/AV_Scene.h"

namespace {

// Every USE makes objects of its own, so a small scene can ask for billions; and nodes that are added through
// events or inlined nest deeper than one scene graph may.
constexpr size_t kMaxObjects = 500'000;
constexpr int kMaxDepth = 2 * SG_Node::kMaxDepth;

} // namespace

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

AV_Owned<> AV_Object::create(AV_Object& parent, SG_Node* node, AV_Object* layer)
{
    AV_Owned<> object = create<AV_Object>(parent, node, layer);
    return object && object->canStandAlone() ? std::move(object) : nullptr;
}

bool AV_Object::mayAdopt(const SG_Node& node) const
{
    if (m_removed || node.isDeleted())
        return false;
    int depth = 0;
    for (const AV_Object* ancestor = this; ancestor; ancestor = ancestor->m_parent, ++depth) {
        if (ancestor->getNode() == &node)
            return false;
    }
    if (depth < kMaxDepth && m_scene.m_objectCount < kMaxObjects)
        return true;
    OS_LOG_ERROR("error", "The scene is too large or too deep for the node %s", node.getTypeName().c_str());
    return false;
}

OS_Status AV_Object::initialise()
{
    const SG_DeferredFree deferred;
    ++m_scene.m_objectCount;
    m_phase = Phase::kInitialising;
    const OS_Status status = OS_guarded([this] { return init(); });
    recountChangesUnasked();
    if (std::exchange(m_phase, Phase::kInitialised) == Phase::kRemovalPending)
        remove();
    return status;
}

void AV_Object::remove()
{
    const SG_DeferredFree deferred;
    if (m_phase == Phase::kInitialised) {
        stopObserving();
        if (OS_guarded([this] { return destroy(); }) != kOk)
            OS_LOG_WARNING("warning", "Problem during AV_Object destroy\n");
        if (isPrimary())
            m_node->setPresenter(nullptr);
        --m_scene.m_objectCount;
        if (std::exchange(m_countedAsUnasked, false))
            --m_scene.m_unaskedChangers;
    }
    m_removed = true;
    SG_DeferredFree::dispose(std::unique_ptr<AV_Object>(this));
}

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
    OS_LOG_WARNING("updateBindable", "This method should NOT be called!!");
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

OS_Status AV_Object::missingField(const char* field, const char* place)
{
    OS_LOG_ERROR("error", "%s field missing in %s (BIFS codec problem ?)", field, place);
    return kInternalError;
}

bool AV_Object::claimNode()
{
    if (m_removed || !m_node || m_node->getPresenter())
        return false;
    m_node->setPresenter(this);
    return true;
}

void AV_Object::renderPart(AV_Object& part, RE_Renderer& renderer, double time)
{
    if (part.render(renderer, time) != kOk)
        OS_LOG_WARNING("warning", "Problem during AV_Object render\n");
}
