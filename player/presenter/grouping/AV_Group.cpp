#include "player/presenter/grouping/AV_Group.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Interrupt.h"
#include "player/presenter/AV_Scene.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace {

const char* typeNameOf(const SG_Node* node)
{
    return node ? node->getTypeName().c_str() : "null";
}

} // namespace

/// A pass over the children as they are when it begins, less those that are removed before their turn.
class AV_Group::Walk {
public:
    explicit Walk(AV_Group& group) : m_group(group)
    {
        if (group.m_orderStale && group.m_walks == 0)
            group.updateDrawingOrder();
        ++group.m_walks;
        m_fetchesParts = group.m_drawingOrder.size() >= kFetchPartsFrom;
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
    ~Walk() { --m_group.m_walks; }

    /// In the order of drawing, or against it; null after the last. A walk uses one of the two.
    AV_Object* next() { return advance(false); }
    AV_Object* previous() { return advance(true); }

private:
    AV_Object* advance(bool backwards)
    {
        const std::vector<AV_Object*>& order = m_group.m_drawingOrder;
        const auto at = [&](size_t taken) { return order[backwards ? order.size() - 1 - taken : taken]; };
        while (m_taken < order.size()) {
            AV_Object* child = at(m_taken);
            const size_t left = order.size() - m_taken - 1;
            if (m_fetchesParts) {
                // The children of a large group, and the objects under each, lie all over the heap. Each turn
                // asks for the first lines of a later child, and for one step further down under some of
                // those between it and this one, whose lines the turns before have loaded. A step is given
                // two turns: the first pass does little for each child.
                if (left >= kFetchSteps * kTurnsPerStep)
                    fetchStart(at(m_taken + kFetchSteps * kTurnsPerStep));
                for (size_t step = 1; step < kFetchSteps; ++step) {
                    if (step * kTurnsPerStep <= left)
                        at(m_taken + step * kTurnsPerStep)->fetchParts(static_cast<int>(kFetchSteps - step));
                }
            } else if (left >= kTurnsPerStep) {
                fetchLines<kSmallGroupBytes>(at(m_taken + kTurnsPerStep));
            }
            ++m_taken;
            if (!child->isRemoved())
                return child;
        }
        return nullptr;
    }

    /// Five steps reach a Transform2D's Shape's material: the Transform2D, its order, the Shape, the
    /// appearance and the geometry, the material.
    static constexpr size_t kFetchSteps = 5;
    static constexpr size_t kTurnsPerStep = 2;

    /// Below this many children the objects under a group, some kilobyte each, stay in a core's 2 MB cache
    /// from frame to frame, and fetching their parts would only cost its calls: such a walk fetches the
    /// first lines of the child two turns ahead, which the passes read of a grouping object.
    static constexpr size_t kFetchPartsFrom = 2048;
    static constexpr size_t kSmallGroupBytes = 4 * kCacheLine;

    AV_Group& m_group;
    size_t m_taken = 0;
    bool m_fetchesParts;
};

OS_Status AV_Group::init()
{
    const auto missing = [this](const char* field) {
        return missingField(field, ("node " + getNode()->getTypeName()).c_str());
    };
    if (!observe(m_addChildren, "addChildren"))
        return missing("addChildren");
    if (!observe(m_removeChildren, "removeChildren"))
        return missing("removeChildren");
    if (!follow(m_childrenField, "children"))
        return missing("children");
    return kOk;
}

OS_Status AV_Group::destroy()
{
    getScene().releaseObject(*this);
    forgetDrawingOrder();
    for (Child& child : std::exchange(m_children, {}))
        child.object.reset();
    return kOk;
}

void AV_Group::addSensor(AV_Object& sensor)
{
    if (!m_sensors)
        m_sensors.emplace();
    if (!m_sensors->contains(&sensor))
        m_sensors->append(&sensor);
}

void AV_Group::removeSensor(const AV_Object& sensor)
{
    if (m_sensors)
        m_sensors->remove(&sensor);
    else
        OS_LOG_WARNING("sensor", "A sensor is removed from a group that holds none");
}

void AV_Group::update(SG_Field* field)
{
    if (field == m_childrenField)
        syncChildren(m_childrenField->getValues());
    else if (field == m_addChildren)
        addChildren(m_addChildren->getValues());
    else if (field == m_removeChildren)
        removeChildren(m_removeChildren->getValues());
    else
        OS_LOG_WARNING("update", "A group ignores a change to its field %s", field->getName().c_str());
}

/// A node that was added by an event is in no field that could report its deletion.
void AV_Group::nodeDeleted(SG_Node* node)
{
    changeChildren(Change::kDrop, {&node, 1});
}

AV_Object* AV_Group::getChild(int position) const
{
    return position >= 0 && position < getChildCount()
               ? m_children[static_cast<size_t>(position)].object.get()
               : nullptr;
}

/// Making or removing a child can run routes that change the children again. Such a change waits its turn.
void AV_Group::changeChildren(Change change, std::span<SG_Node* const> nodes)
{
    m_pendingChanges.push_back({change, Nodes(nodes.begin(), nodes.end())});
    if (m_pendingChanges.size() > 1)
        return;
    const SG_DeferredFree deferred;
    for (size_t i = 0; i < m_pendingChanges.size() && !isRemoved(); ++i)
        applyChange(PendingChange(std::move(m_pendingChanges[i])));
    m_pendingChanges.clear();
}

void AV_Group::applyChange(const PendingChange& pending)
{
    switch (pending.change) {
    case Change::kSync: matchChildren(pending.nodes); break;
    case Change::kAdd: appendChildren(pending.nodes); break;
    case Change::kRemove: takeOutChildren(pending.nodes); break;
    case Change::kDrop: dropChildren(pending.nodes.front()); break;
    }
}

void AV_Group::matchChildren(const Nodes& nodes)
{
    size_t kept = 0;
    while (kept < nodes.size() && kept < m_children.size() && m_children[kept].node == nodes[kept])
        ++kept;

    // The children after those wait here, with the positions of each node among them from last to first.
    const auto firstMoved = m_children.begin() + static_cast<ptrdiff_t>(kept);
    std::vector<Child> waiting(std::make_move_iterator(firstMoved),
                               std::make_move_iterator(m_children.end()));
    m_children.resize(kept);
    std::unordered_map<const SG_Node*, std::vector<size_t>> positions;
    for (size_t i = waiting.size(); i-- > 0;)
        positions[waiting[i].node.get()].push_back(i);

    size_t front = 0;
    const auto removeUpTo = [&](size_t end) {
        for (; front < end; ++front) {
            positions[waiting[front].node.get()].pop_back();
            removeChild(std::move(waiting[front]), m_children.size());
        }
    };
    for (size_t i = kept; i < nodes.size() && !isRemoved(); ++i) {
        const auto found = positions.find(nodes[i].get());
        if (found == positions.end() || found->second.empty()) {
            createChild(nodes[i], false);
            continue;
        }
        std::vector<size_t>& candidates = found->second;
        removeUpTo(candidates.back());
        if (isRemoved())
            break;
        candidates.pop_back();
        m_children.push_back(std::move(waiting[front++]));
        forgetDrawingOrder();
    }
    removeUpTo(waiting.size());
}

void AV_Group::appendChildren(const Nodes& nodes)
{
    std::unordered_set<const SG_Node*> present;
    for (const Child& child : m_children)
        present.insert(child.node.get());
    for (const SG_NodeRef& node : nodes) {
        if (!node || node->isDeleted() || isRemoved())
            continue;
        if (present.insert(node.get()).second)
            createChild(node, true);
        else
            OS_LOG_WARNING("update", "The node %s is a child already", typeNameOf(node.get()));
    }
}

void AV_Group::takeOutChildren(const Nodes& nodes)
{
    for (const SG_NodeRef& node : nodes) {
        if (!node || !removeFirstChild(node))
            OS_LOG_WARNING("update", "The node %s is not removed: it is no child", typeNameOf(node.get()));
    }
}

void AV_Group::dropChildren(const SG_NodeRef& node)
{
    while (removeFirstChild(node)) {
    }
}

void AV_Group::createChild(const SG_NodeRef& node, bool added)
{
    if (added)
        node->addObserver(*this);
    m_children.push_back({node, create(*this, node.get(), getLayer()), added});
    forgetDrawingOrder();
    AV_Object* child = m_children.back().object.get();
    if (!child) {
        return;
    }
    if (child->initialise() != kOk)
        OS_LOG_WARNING("update", "The new %s could not be set up", typeNameOf(node.get()));
    if (isStarted() && !child->isRemoved())
        std::ignore = child->start(getScene().getTime());
}

bool AV_Group::removeFirstChild(const SG_NodeRef& node)
{
    const auto found = std::ranges::find(m_children, node, &Child::node);
    if (found == m_children.end())
        return false;
    const auto position = static_cast<size_t>(found - m_children.begin());
    Child child = std::move(*found);
    m_children.erase(found);
    removeChild(std::move(child), position);
    return true;
}

void AV_Group::removeChild(Child child, size_t position)
{
    forgetDrawingOrder();
    if (child.added && !isRemoved())
        child.node->removeObserver(*this);
    if (!child.object) {
        OS_LOG_TRACE("update", "The child at position %zu, which was never shown, is removed", position);
        return;
    }
    std::ignore = child.object->stop();
    child.object.reset();
    getScene().invalidate();
}

void AV_Group::updateDrawingOrder()
{
    std::vector<int> positions(m_children.size());
    std::iota(positions.begin(), positions.end(), 0);
    sortChildren(positions);
    m_drawingOrder.clear();
    for (const int position : positions) {
        if (AV_Object* child = getChild(position))
            m_drawingOrder.push_back(child);
    }
    m_orderStale = false;
}

void AV_Group::fetchParts(int depth) const
{
    if (depth == 1)
        fetchRest(this);
    fetchOrder(depth);
}

void AV_Group::fetchOrder(int depth) const
{
    // A stale order may hold children that are gone.
    if (m_orderStale || m_drawingOrder.empty())
        return;
    if (depth == 1)
        // NOLINTNEXTLINE(bugprone-sizeof-expression): the order is an array of pointers
        fetchLines<sizeof(AV_Object*)>(m_drawingOrder.data());
    else if (depth == 2)
        fetchStart(m_drawingOrder.front());
    else
        m_drawingOrder.front()->fetchParts(depth - 2);
}

OS_Status AV_Group::start(double time)
{
    OS_TRY(AV_Object::start(time));
    for (Walk walk(*this); AV_Object* child = walk.next();) {
        if (child->start(time) != kOk) {
            OS_LOG_WARNING("update", "A group stops starting its children: %s could not start",
                           typeNameOf(child->getNode()));
            return kInternalError;
        }
    }
    return kOk;
}

OS_Status AV_Group::stop()
{
    OS_TRY(AV_Object::stop());
    for (Walk walk(*this); AV_Object* child = walk.next();) {
        if (child->stop() != kOk) {
            OS_LOG_WARNING("update", "%s could not stop", typeNameOf(child->getNode()));
            return kInternalError;
        }
    }
    return kOk;
}

// A pass over a large scene takes seconds, and a process that is asked to end does not wait for the frame.
// A child in which nothing has changed is left out, so that a frame costs what has changed rather than
// what the scene holds; its bounds and matrices are still those of the last pass.
void AV_Group::prepare(RE_Renderer& renderer, bool parentChanged)
{
    const bool all = parentChanged || !getScene().maySkipCleanObjects();
    bool idleWhenClean = true;
    for (Walk walk(*this); AV_Object* child = walk.next();) {
        if (OS_isInterruptRequested())
            return;
        if (all || child->hasChangesBelow() || !child->isPrepareIdleWhenClean()) {
            child->clearChangesBelow();
            child->prepare(renderer, parentChanged);
        }
        idleWhenClean = idleWhenClean && child->isPrepareIdleWhenClean();
    }
    m_prepareIdleWhenClean = idleWhenClean;
}

OS_Status AV_Group::render(RE_Renderer& renderer, double time)
{
    return renderChildren(renderer, time, false);
}

OS_Status AV_Group::renderChildren(RE_Renderer& renderer, double time, bool stopAtFailure)
{
    m_worldMatrix = graphicsOf(renderer).topMatrix();
    for (Walk walk(*this); AV_Object* child = walk.next();) {
        if (OS_isInterruptRequested())
            return kOk;
        if (!stopAtFailure)
            renderPart(*child, renderer, time);
        else if (child->render(renderer, time) != kOk)
            return kInternalError;
    }
    return kOk;
}

bool AV_Group::needRender(RE_Renderer& renderer)
{
    bool needed = false;
    for (Walk walk(*this); AV_Object* child = walk.previous();)
        needed = child->needRender(renderer) || needed;
    return needed;
}

OS_Status AV_Group::processEvent(AV_Event& event)
{
    // What is scaled to nothing cannot be pointed at.
    if (event.isPointerEvent() && m_worldMatrix.flattensPlane())
        return kOk;
    const AV_Vector2 outerPosition = event.getLocalPosition();
    if (event.isPointerEvent())
        event.setLocalPosition(toLocal(event.getScenePosition()));
    OS_TRY(routeEvent(event));
    if (!event.isConsumed())
        event.setLocalPosition(outerPosition);
    return kOk;
}

AV_Vector2 AV_Group::toLocal(AV_Vector2 scenePosition) const
{
    RE_Matrix fromScene;
    fromScene.invert(m_worldMatrix);
    const RE_Vector3 local = fromScene.transformPoint({scenePosition.x, scenePosition.y, 0});
    return {local.x, local.y};
}

OS_Status AV_Group::routeEvent(AV_Event& event)
{
    AV_Object* outerHitObject = event.getHitObject();
    if (m_sensors && m_sensors->size() > 0)
        event.setHitObject(this);
    OS_TRY(offerToChildren(event));
    if (!event.isConsumed())
        event.setHitObject(outerHitObject);
    return kOk;
}

OS_Status AV_Group::offerToChildren(AV_Event& event)
{
    for (Walk walk(*this); AV_Object* child = walk.previous();) {
        if (child->processEvent(event) != kOk) {
            OS_LOG_WARNING("sensor", "An event goes no further: %s failed on it",
                           typeNameOf(child->getNode()));
            return kInternalError;
        }
        if (event.isConsumed())
            break;
    }
    return kOk;
}

void AV_Group::consumeEvent(const AV_Event& event)
{
    if (!m_sensors)
        return;
    // Over a copy, since one sensor may disable or remove the others.
    for (AV_Object* sensor : AV_PointerArray(*m_sensors)) {
        if (!sensor->isRemoved() && m_sensors->contains(sensor))
            sensor->consumeEvent(event);
    }
}
