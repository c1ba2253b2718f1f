#include "player/presenter/grouping/AV_Group.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Interrupt.h"
#include "player/presenter/AV_Scene.h"
#include "player/presenter/grouping/AV_ChildAreas.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace {

const char* typeNameOf(const SG_Node* node)
{
    return node ? node->getTypeName().c_str() : "null";
}

/// The union, in which an inverted rectangle counts as none.
RE_Rectangle unite(const RE_Rectangle& first, const RE_Rectangle& second)
{
    if (second.isInverted())
        return first;
    if (first.isInverted())
        return second;
    RE_Rectangle both = first;
    both.unionWith(second);
    return both;
}

/// Inserts a value into an ascending vector that may hold it already.
void insertSorted(std::vector<uint32_t>& values, uint32_t value)
{
    const auto place = std::ranges::lower_bound(values, value);
    if (place == values.end() || *place != value)
        values.insert(place, value);
}

} // namespace

/// What a group of many children keeps, so that a frame visits those that it concerns and no others. All
/// positions are in the drawing order.
struct AV_Group::Index {
    /// The children listed since the first pass last took the list, as they came. A child may stand here
    /// twice, or after its flag has been taken another way: the first pass goes by the flags.
    std::vector<AV_Object*> listed;
    /// Those that the first pass reaches at every frame, ascending.
    std::vector<uint32_t> busy;
    /// Those that a walk of the first pass is to reach, ascending.
    std::vector<uint32_t> toPrepare;
    /// Those that the first pass of the frame `preparedFrame` reached, ascending; all of them if so flagged.
    std::vector<uint32_t> prepared;
    uint64_t preparedFrame = UINT64_MAX;
    bool preparedAll = false;
    /// The first pass has yet to walk over all the children, which sets up the lists and the areas.
    bool incomplete = true;
    /// Counts the rebuilds of the drawing order; `preparedOrder` is the count that the first pass saw.
    uint64_t order = 0;
    uint64_t preparedOrder = 0;
    AV_ChildAreas areas;
    /// Those that the second pass visits, ascending, and those that it finds by their areas.
    std::vector<uint32_t> visits;
    std::vector<uint32_t> overlapping;

    /// Whether the lists name so many of the children that a walk over all of them, which need not sort
    /// them, costs less.
    [[nodiscard]] bool listsMost(size_t children) const
    {
        constexpr size_t kShare = 8;
        return (listed.size() + busy.size()) * kShare > children;
    }

    /// Called as a first pass begins to reach children in a frame.
    void beginPrepared(uint64_t frame, bool all)
    {
        // A second first pass in a frame, which is not drawn in order, has the second pass visit all.
        const bool again = preparedFrame == frame;
        preparedFrame = frame;
        preparedOrder = order;
        prepared.clear();
        preparedAll = all || again;
    }
};

AV_Group::AV_Group(AV_Object& parent, SG_Node* node, AV_Object* layer) : AV_Object(parent, node, layer) {}

AV_Group::~AV_Group() = default;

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
    /// That of the child that next() returned last.
    [[nodiscard]] uint32_t position() const { return static_cast<uint32_t>(m_taken - 1); }
    /// Whether this walk is the only one over the group.
    [[nodiscard]] bool isAlone() const { return m_group.m_walks == 1; }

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
    // The index stays, since a walk may be reading it, but lists no child any more.
    if (m_index)
        m_index->listed.clear();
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
    // The first pass has yet to reach it.
    child->m_position = kUnplaced;
    child->listChanges();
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
    AV_Object* const object = child.object.get();
    child.object.reset();
    if (m_index)
        std::erase(m_index->listed, object);
    getScene().invalidate();
}

void AV_Group::updateDrawingOrder()
{
    std::vector<int> positions(m_children.size());
    std::iota(positions.begin(), positions.end(), 0);
    sortChildren(positions);
    std::vector<AV_Object*> order;
    order.reserve(positions.size());
    for (const int position : positions) {
        if (AV_Object* child = getChild(position))
            order.push_back(child);
    }
    if (m_index && order.size() < kIndexFrom / 2)
        m_index.reset();
    if (m_index)
        updateIndex(order);
    for (size_t position = 0; position < order.size(); ++position)
        order[position]->m_position = static_cast<uint32_t>(position);
    m_drawingOrder = std::move(order);
    m_orderStale = false;
}

/// Carries the areas of the children over into their new positions, before these are given.
void AV_Group::updateIndex(const std::vector<AV_Object*>& order)
{
    Index& index = *m_index;
    AV_ChildAreas areas;
    areas.resize(order.size());
    index.busy.clear();
    for (size_t position = 0; position < order.size(); ++position) {
        AV_Object* child = order[position];
        const uint32_t old = child->m_position;
        if (old < m_drawingOrder.size() && m_drawingOrder[old] == child && old < index.areas.size())
            areas.set(position, index.areas.get(old));
        if (!child->isPrepareIdleWhenClean())
            index.busy.push_back(static_cast<uint32_t>(position));
    }
    index.areas = std::move(areas);
    ++index.order;
}

void AV_Group::listChild(AV_Object& child)
{
    if (m_index && !isRemoved())
        m_index->listed.push_back(&child);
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
    if (m_orderStale && m_walks == 0)
        updateDrawingOrder();
    if (!m_index && m_drawingOrder.size() >= kIndexFrom) {
        m_index = std::make_unique<Index>();
        m_index->areas.resize(m_drawingOrder.size());
    }
    if (m_index && !all && !m_index->incomplete && !m_orderStale && m_walks == 0
        && !m_index->listsMost(m_drawingOrder.size()))
        prepareListed(renderer, parentChanged);
    else
        prepareAll(renderer, parentChanged, all);
}

void AV_Group::prepareChild(AV_Object& child, RE_Renderer& renderer, bool parentChanged)
{
    child.clearChangesBelow();
    child.prepare(renderer, parentChanged);
}

/// Walks over every child, and prepares those that `all` or their flags ask for.
void AV_Group::prepareAll(RE_Renderer& renderer, bool parentChanged, bool all)
{
    Index* index = m_index.get();
    const bool indexed = index && m_walks == 0 && index->areas.size() == m_drawingOrder.size();
    if (indexed) {
        index->beginPrepared(getScene().getFrameNumber(), all);
        index->busy.clear();
    } else if (index) {
        // Nested in a walk of the first pass, or over an order that has yet to be rebuilt: the areas are
        // not kept, so the second pass walks over all.
        index->incomplete = true;
        index->preparedFrame = getScene().getFrameNumber();
        index->preparedAll = true;
    }
    bool idleWhenClean = true;
    RE_Rectangle drawn = kDrawsNothing;
    for (Walk walk(*this); AV_Object* child = walk.next();) {
        if (OS_isInterruptRequested()) {
            listChanges();
            return;
        }
        const bool prepared = all || child->hasChangesBelow() || !child->isPrepareIdleWhenClean();
        if (prepared)
            prepareChild(*child, renderer, parentChanged);
        const RE_Rectangle area = child->getDrawnArea();
        drawn = unite(drawn, area);
        const bool idle = child->isPrepareIdleWhenClean();
        idleWhenClean = idleWhenClean && idle;
        if (!indexed)
            continue;
        const uint32_t position = walk.position();
        index->areas.set(position, area);
        if (!idle)
            index->busy.push_back(position);
        if (prepared && !all)
            index->prepared.push_back(position);
    }
    if (index) {
        std::erase_if(index->listed, [](const AV_Object* child) { return !child->hasChangesBelow(); });
        index->incomplete = !indexed;
    }
    m_drawnArea = drawn;
    m_prepareIdleWhenClean = idleWhenClean;
}

/// Prepares the listed children and the busy ones, in the order of drawing, and those that are listed
/// meanwhile and come after the one that is being prepared.
void AV_Group::prepareListed(RE_Renderer& renderer, bool parentChanged)
{
    Index& index = *m_index;
    const Walk walk(*this);
    std::vector<uint32_t>& toPrepare = index.toPrepare;
    toPrepare.assign(index.busy.begin(), index.busy.end());
    for (const AV_Object* child : index.listed) {
        const uint32_t position = child->m_position;
        if (child->hasChangesBelow() && position < m_drawingOrder.size() && m_drawingOrder[position] == child)
            toPrepare.push_back(position);
    }
    index.listed.clear();
    std::ranges::sort(toPrepare);
    toPrepare.erase(std::unique(toPrepare.begin(), toPrepare.end()), toPrepare.end());
    index.beginPrepared(getScene().getFrameNumber(), false);

    size_t checked = 0;
    for (size_t i = 0; i < toPrepare.size(); ++i) {
        const uint32_t position = toPrepare[i];
        AV_Object& child = *m_drawingOrder[position];
        if (OS_isInterruptRequested()) {
            // What has not been reached stays listed, and so does this group.
            for (; i < toPrepare.size(); ++i)
                index.listed.push_back(m_drawingOrder[toPrepare[i]]);
            listChanges();
            return;
        }
        if (child.isRemoved() || (!child.hasChangesBelow() && child.isPrepareIdleWhenClean()))
            continue;
        prepareChild(child, renderer, parentChanged);
        notePrepared(child, position);
        takeNewlyListed(i, checked);
    }
    m_prepareIdleWhenClean = index.busy.empty();
}

/// The children that have been listed during the walk, after those that it has checked, and that come later
/// in the order, join it. The others wait for the next frame.
void AV_Group::takeNewlyListed(size_t after, size_t& checked)
{
    Index& index = *m_index;
    const uint32_t current = index.toPrepare[after];
    for (; checked < index.listed.size(); ++checked) {
        const AV_Object* child = index.listed[checked];
        const uint32_t position = child->m_position;
        if (position > current && position < m_drawingOrder.size() && m_drawingOrder[position] == child)
            insertSorted(index.toPrepare, position);
    }
}

void AV_Group::notePrepared(AV_Object& child, uint32_t position)
{
    Index& index = *m_index;
    const RE_Rectangle area = child.getDrawnArea();
    // The union only grows here: a walk over all the children makes it exact again.
    m_drawnArea = unite(m_drawnArea, area);
    index.areas.set(position, area);
    index.prepared.push_back(position);
    const auto busy = std::ranges::lower_bound(index.busy, position);
    const bool listedBusy = busy != index.busy.end() && *busy == position;
    if (child.isPrepareIdleWhenClean() == listedBusy) {
        if (listedBusy)
            index.busy.erase(busy);
        else
            index.busy.insert(busy, position);
    }
}

OS_Status AV_Group::render(RE_Renderer& renderer, double time)
{
    return renderChildren(renderer, time, false);
}

OS_Status AV_Group::renderChildren(RE_Renderer& renderer, double time, bool stopAtFailure)
{
    RE_GraphicRenderer& graphics = graphicsOf(renderer);
    m_worldMatrix = graphics.topMatrix();
    const auto draw = [&](AV_Object& child) {
        ++t_rendered;
        if (!stopAtFailure) {
            renderPart(child, renderer, time);
            return true;
        }
        return child.render(renderer, time) == kOk;
    };
    Walk walk(*this);
    if (collectVisits(graphics, walk)) {
        const std::vector<uint32_t>& visits = m_index->visits;
        const auto at = [&](size_t visit) { return m_drawingOrder[visits[visit]]; };
        for (size_t i = 0; i < visits.size(); ++i) {
            AV_Object& child = *at(i);
            // The children visited lie all over the heap, and drawing each takes long enough to load the
            // objects under the next few, one step further down at each turn.
            if (i + kVisitFetchSteps < visits.size())
                fetchStart(at(i + kVisitFetchSteps));
            for (size_t step = 1; step < kVisitFetchSteps && i + step < visits.size(); ++step)
                at(i + step)->fetchParts(static_cast<int>(kVisitFetchSteps - step));
            if (OS_isInterruptRequested())
                return kOk;
            if (!child.isRemoved() && !draw(child))
                return kInternalError;
        }
        return kOk;
    }
    while (AV_Object* child = walk.next()) {
        if (OS_isInterruptRequested())
            return kOk;
        if (!draw(*child))
            return kInternalError;
    }
    return kOk;
}

/// Finds the children that the second pass is to visit: those whose area meets the clip, and those that the
/// first pass of the frame has reached, which may have recorded occluders that their turn takes back. False
/// where it is to visit all.
bool AV_Group::collectVisits(const RE_GraphicRenderer& graphics, const Walk& walk)
{
    Index* index = m_index.get();
    if (!index || index->incomplete || !walk.isAlone() || index->areas.size() != m_drawingOrder.size())
        return false;
    const RE_Rectangle& clip = graphics.getClip();
    if (clip.contains(m_drawnArea))
        return false;
    const bool preparedNow = index->preparedFrame == getScene().getFrameNumber();
    if (preparedNow && (index->preparedAll || index->preparedOrder != index->order))
        return false;

    index->overlapping.clear();
    index->areas.collectOverlapping(clip, index->overlapping);
    if (!preparedNow || index->prepared.empty()) {
        index->visits.swap(index->overlapping);
        return true;
    }
    index->visits.clear();
    std::ranges::set_union(index->overlapping, index->prepared, std::back_inserter(index->visits));
    return true;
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
