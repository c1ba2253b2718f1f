/*
 * Makes instances and copies of a PROTO and keeps its interface joined to its body. createInstance
 * reserves memory and clones the interface fields, makeCopy copies them through a shared set of
 * copies, and both leave the rest to completeCopy. That clones the body, translates the IS table
 * to the cloned fields, turns it into routes and then copies the body's own routes. Afterwards
 * publishFields sends the interface values inward along those IS routes.
 */
#include "general/scenegraph/SG_Proto.h"

#include "general/os/OS_Debug.h"
#include "general/scenegraph/SG_Visitor.h"

#include <unordered_set>

namespace {

/// Adds up roughly how many bytes a new instance of a PROTO takes.
class SizeEstimate {
public:
    // Only the definition's own parts and its body are added, not the nodes that its interface
    // fields hold, because an instance shares those.
    explicit SizeEstimate(const SG_Proto& definition) { addOwnParts(definition); }

    [[nodiscard]] size_t getBytes() const { return m_bytes; }

private:
    void addSubtree(const SG_Node& node)
    {
        // A node that is reached by several paths is cloned once, so it counts once; this also
        // ends the recursion.
        if (!m_counted.insert(&node).second)
            return;
        addOwnParts(node);
        node.forEachChild([this](const SG_Node& child) { addSubtree(child); });
    }

    void addOwnParts(const SG_Node& node)
    {
        m_bytes += sizeof(SG_Node) + node.getTypeName().size() + node.getDEFName().size();
        for (int index = 0; index < node.getFieldCount(); ++index)
            m_bytes += sizeof(SG_MFNode) + SG_estimateValueSize(node.getField(index));
        // A PROTO instance inside the body brings a whole body of its own, which is added here
        // level by level.
        if (const SG_Proto* proto = node.asProto())
            addBody(proto->getBodyScene());
    }

    void addBody(const SG_Scene& body)
    {
        m_bytes += sizeof(SG_Proto);
        for (const SG_Route* route = body.getRoutes(); route; route = route->getNext())
            m_bytes += sizeof(SG_Route) + route->getDEFName().size();
        if (body.getRootNode())
            addSubtree(*body.getRootNode());
    }

    std::unordered_set<const SG_Node*> m_counted;
    size_t m_bytes = 0;
};

} // namespace

SG_Proto::SG_Proto(std::string_view name) : SG_Node(name)
{
    // So the limits on depth and cycles reach through the body.
    contain(m_body.getRootField());
}

SG_Proto::~SG_Proto() = default;

void SG_Proto::releaseContents()
{
    m_body.shutDown();
}

void SG_Proto::setAnnotations(std::vector<SG_ProtoAnnotation> annotations)
{
    // A new vector replaces the old one instead of changing it, since instances made earlier share
    // the old one through completeCopy.
    m_annotations = std::make_shared<std::vector<SG_ProtoAnnotation>>(std::move(annotations));
}

std::span<const SG_ProtoAnnotation> SG_Proto::getAnnotations() const
{
    return m_annotations ? *m_annotations : std::span<const SG_ProtoAnnotation>();
}

SG_ProtoAnnotation SG_Proto::getAnnotation(int fieldIndex) const
{
    const auto annotations = getAnnotations();
    const auto index = static_cast<size_t>(fieldIndex);
    // A negative index turns into a huge unsigned one and so gets the empty annotation, like an
    // index past the end.
    return index < annotations.size() ? annotations[index] : SG_ProtoAnnotation();
}

bool SG_Proto::addIS(SG_Field* bodyField, SG_Field* interfaceField)
{
    // The interface field must be this PROTO's own, not one of the definition it was copied from.
    // A null body field is what copyISTable passes when the field's node was not cloned.
    if (!bodyField || !interfaceField || getField(interfaceField->getIndex()) != interfaceField)
        return false;
    // An exposedField in the body may be mapped to an interface field of any scope; any other body
    // field needs the same scope. So an eventIn may lead to an exposedField, but an exposedField
    // not to an eventIn.
    if (bodyField->getType() != interfaceField->getType()
        || (bodyField->getScope() != interfaceField->getScope()
            && bodyField->getScope() != SG_Scope::kExposedField))
        return false;

    // A body field's value follows the first interface field that it is mapped to; its events go to and
    // come from each, as "set_x IS in  x_changed IS out" asks (ISO/IEC 14772-1, 4.8.3).
    const int index = interfaceField->getIndex();
    Origin& origin = m_origins[bodyField];
    // The lowest interface index wins, in whatever order the calls come: after 3 and then 1 the
    // origin is 1, and a later 2 leaves it so.
    if (!origin.bodyField || index < origin.interfaceIndex)
        origin = {bodyField, index};
    // Fields may have been appended since the last call. The row is looked up only after this, as
    // resizing can move the rows.
    m_isTable.resize(static_cast<size_t>(getFieldCount()));
    std::vector<Mapping>& mappings = m_isTable[static_cast<size_t>(index)];
    // Repeating a mapping succeeds but adds nothing; a second entry would get routes of its own in
    // connectIS.
    if (std::ranges::none_of(mappings,
                             [&](const Mapping& mapping) { return mapping.bodyField.get() == bodyField; }))
        mappings.push_back({bodyField, {}});
    return true;
}

SG_Field* SG_Proto::findInterfaceField(const SG_Field* bodyField) const
{
    const auto origin = m_origins.find(bodyField);
    return origin != m_origins.end() && origin->second.bodyField ? getField(origin->second.interfaceIndex)
                                                                 : nullptr;
}

SG_Ref<SG_Proto> SG_Proto::createInstance()
{
    // A body can grow, since commands reach the default nodes that it shares with other PROTOs. But a
    // refusal must stay cheap, so what was too large last time is not measured again.
    if (SG_Reservation::hasRoomFor(m_instanceSize))
        m_instanceSize = SizeEstimate(*this).getBytes();
    auto instance = SG_makeNode<SG_Proto>(getTypeName());
    // The memory is reserved before any field or body is cloned, so a refusal has only an empty
    // instance to discard.
    if (!instance->m_reservation.growTo(m_instanceSize)) {
        OS_LOG_ERROR("NodeCreator", "%s : PROTO instances take too much memory", getTypeName().c_str());
        return nullptr;
    }

    // Default nodes are shared with the definition.
    for (int index = 0; index < getFieldCount(); ++index) {
        auto field = getField(index)->clone();
        field->setScope(getField(index)->getScope());
        if (!instance->appendField(std::move(field))) {
            OS_LOG_WARNING("nodeCreator", "%s : cannot append a cloned field", getTypeName().c_str());
            return nullptr;
        }
    }
    SG_NodeCopies copies;
    instance->completeCopy(*this, copies, OnRouteError::kGoOn);
    return instance;
}

SG_NodeRef SG_Proto::makeCopy(SG_NodeCopies& copies) const
{
    // One set of copies serves both: a node that an IS route has carried into the body stays one node.
    auto copy = SG_makeNode<SG_Proto>(getTypeName());
    copyFieldsTo(*copy, copies);
    copy->completeCopy(*this, copies, OnRouteError::kStop);
    return copy;
}

// The interface fields must be in place before this call. The order inside matters too: cloning
// the root fills `copies`, through which the IS table and the routes find their fields, and
// connectIS reads the finished table.
void SG_Proto::completeCopy(const SG_Proto& original, SG_NodeCopies& copies, OnRouteError onRouteError)
{
    for (int index = 0; index < getFieldCount(); ++index)
        getField(index)->setIsDefault(true);
    m_annotations = original.m_annotations;
    if (const SG_Node* root = original.m_body.getRootNode()) {
        m_body.setRootNode(root->clone(copies).get());
        copyISTable(original, copies);
        connectIS();
    }
    copyRoutes(original, copies, onRouteError);
}

SG_Field* SG_Proto::findCorrespondingField(const SG_NodeCopies& copies, const SG_Field* original)
{
    const auto copy = original ? copies.find(original->getContainer()) : copies.end();
    // The copy's field is the one with the same index in the cloned node. Null comes back for a
    // null original and for a node that is not among the copies.
    return copy != copies.end() ? copy->second->getField(original->getIndex()) : nullptr;
}

void SG_Proto::copyISTable(const SG_Proto& original, const SG_NodeCopies& copies)
{
    for (int index = 0; const auto& mappings : original.m_isTable) {
        // Going through addIS checks each pair again and fills m_origins as well, so
        // findInterfaceField works on the copy.
        for (const Mapping& mapping : mappings)
            addIS(findCorrespondingField(copies, mapping.bodyField.get()), getField(index));
        ++index;
    }
}

// An exposedField gets a route each way; one delivery in a cascade is what stops the echo.
void SG_Proto::connectIS()
{
    for (size_t index = 0; index < m_isTable.size(); ++index) {
        for (Mapping& mapping : m_isTable[index]) {
            SG_Field& bodyField = *mapping.bodyField.get();
            SG_Field& interfaceField = *getField(static_cast<int>(index));
            // An eventOut gets no inward route, and its mapping keeps the null that addIS gave it,
            // which rearmIS passes over.
            if (interfaceField.getScope() != SG_Scope::kEventOut)
                mapping.inwardRoute = addISRoute(interfaceField, bodyField);
            if (SG_sendsEvents(interfaceField.getScope()))
                addISRoute(bodyField, interfaceField);
        }
    }
}

SG_Route* SG_Proto::addISRoute(SG_Field& source, SG_Field& destination)
{
    auto route = std::make_unique<SG_Route>();
    route->connect({}, nullptr, nullptr, &source, &destination);
    // The pointer is taken before the body becomes the route's owner; a mapping's inwardRoute only
    // refers to it.
    SG_Route* added = route.get();
    m_body.addRoute(std::move(route));
    return added;
}

void SG_Proto::copyRoutes(const SG_Proto& original, const SG_NodeCopies& copies, OnRouteError onRouteError)
{
    for (const SG_Route* route = original.m_body.getRoutes(); route; route = route->getNext()) {
        // IS routes are connected with null nodes in addISRoute. They are left out here because
        // connectIS has already made the copy's own.
        if (!route->getSrcNode() || !route->getDstNode())
            continue;
        SG_Field* source = findCorrespondingField(copies, route->getSrcField());
        SG_Field* destination = findCorrespondingField(copies, route->getDstField());
        auto copy = std::make_unique<SG_Route>();
        if (source && destination
            && copy->connect(route->getDEFName(), source->getContainer(), destination->getContainer(), source,
                             destination)) {
            m_body.addRoute(std::move(copy));
            continue;
        }
        OS_LOG_ERROR(nullptr, "route error : problem with adding route !");
        // makeCopy gives up the remaining routes here but keeps those added so far, while
        // createInstance goes on to the next route.
        if (onRouteError == OnRouteError::kStop)
            return;
    }
}

void SG_Proto::publishFields()
{
    const SG_DeferredFree deferred;
    for (int index = 0; index < getFieldCount(); ++index) {
        // An eventIn has no value of its own to give: it would overwrite what the body holds.
        if (getField(index)->getScope() == SG_Scope::kEventIn)
            continue;
        // A route delivers once in a cascade, so one that has already done so must be rearmed
        // before changed() can send the value through it.
        rearmIS(index);
        getField(index)->changed();
    }
}

/// The value may have to pass through the instances inside the body as well.
void SG_Proto::rearmIS(int interfaceIndex)
{
    // Only addIS sizes the table, so it is empty without mappings and may be shorter than the
    // field list.
    if (static_cast<size_t>(interfaceIndex) >= m_isTable.size())
        return;
    for (const Mapping& mapping : m_isTable[static_cast<size_t>(interfaceIndex)]) {
        if (!mapping.inwardRoute || !mapping.bodyField)
            continue;
        mapping.inwardRoute->rearm();
        // When the body field belongs to an inner instance, it is an interface field there, and
        // its index picks the row in that instance's table.
        if (SG_Proto* inner = mapping.bodyField->getContainer()->asProto())
            inner->rearmIS(mapping.bodyField->getIndex());
    }
}

void SG_Proto::accept(SG_Visitor& visitor)
{
    visitor.visitProto(*this);
}

void SG_SortProtoNames(std::span<std::string> names, const SG_ProtoTable& table)
{
    // A name that is not in the table counts as order 0, and equal orders keep their sequence:
    // with A at 3, X unknown and B at 1, the names A, X, B become X, B, A.
    std::ranges::stable_sort(names, {}, [&](const std::string& name) {
        const SG_Ref<SG_Proto> proto = table.get(name);
        return proto ? proto->getOrder() : 0;
    });
}
