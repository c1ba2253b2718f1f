// Scenes, routes and PROTO declarations.

#include "codec/Common/bifs/commands/BI_BinParser.h"

#include <unordered_set>

namespace {

/// Keeps the PROTOs that a body declares in scope while the body is read.
class BodyProtos {
public:
    BodyProtos(SG_NodeCreator& creator, const SG_Scene& body) : m_creator(creator)
    {
        creator.addProtoTable(body.getProtoTable());
    }
    BodyProtos(const BodyProtos&) = delete;
    BodyProtos& operator=(const BodyProtos&) = delete;
    ~BodyProtos() { m_creator.popProtoTable(); }

private:
    SG_NodeCreator& m_creator;
};

/// Lets the nodes made while it lives join a scene as they are made, and restores the former one.
class NewNodesScene {
public:
    NewNodesScene(SG_Scene*& slot, SG_Scene& scene) : m_slot(slot), m_previous(std::exchange(slot, &scene)) {}
    NewNodesScene(const NewNodesScene&) = delete;
    NewNodesScene& operator=(const NewNodesScene&) = delete;
    ~NewNodesScene() { m_slot = m_previous; }

private:
    SG_Scene*& m_slot;
    SG_Scene* m_previous;
};

/// Gives the scene the DEF names of a subtree in the order in which attaching the subtree would: at each
/// place where a node stands, without going twice into a shared subtree.
void addDEFsInOrder(SG_Scene& scene, SG_Node& node, std::unordered_set<const SG_Node*>& seen)
{
    if (!node.getDEFName().empty())
        scene.addDEF(node.getDEFName(), &node);
    if (seen.insert(&node).second)
        node.forEachChild([&](SG_Node& child) { addDEFsInOrder(scene, child, seen); });
}

template <typename... VectorFields>
std::optional<double> getFirstComponent(const SG_Field& field)
{
    std::optional<double> component;
    const auto take = [&](const auto* vector) {
        if (vector)
            component = vector->getValue().front();
    };
    (take(SG_fieldCast<VectorFields>(&field)), ...);
    return component;
}

std::optional<double> getFirstNumber(const SG_Field& field)
{
    if (const auto* real = SG_fieldCast<SG_SFFloat>(&field))
        return real->getValue();
    if (const auto* integer = SG_fieldCast<SG_SFInt32>(&field))
        return integer->getValue();
    return getFirstComponent<SG_SFVec2f, SG_SFVec3f, SG_SFColor, SG_SFRotation>(field);
}

} // namespace

// Each node of the tree joins the scene as it is made, before it has fields or a DEF name: the name
// joins when the node does as a child, or as the root. Joining in one walk once the root had been read
// went over a tree that had left the cache. Only where a DEF name was taken twice does the order of
// the names matter: there the last in the stream wins, as it does in the decoder's own table.
void BI_BinParser::readScene(SG_Scene& scene)
{
    m_in.readValue(6, "reserved");
    m_state.setUseNames(m_in.readBool("useNames"));
    m_state.setSceneProtos(scene.getProtoTable());
    readPROTOs(scene);
    if (!m_isSound)
        return;

    SG_SFNode top;
    {
        const NewNodesScene joining(m_newNodesScene, scene);
        m_isNameRedefined = false;
        readUnquantized(top, BI_BinaryTemplate::getTopNDT());
    }
    if (!m_isSound)
        return;
    scene.setRootNode(top.getValue());
    if (m_isNameRedefined && top.getValue()) {
        std::unordered_set<const SG_Node*> seen;
        addDEFsInOrder(scene, *top.getValue(), seen);
    }

    if (m_in.readBool("hasROUTEs")) {
        std::unique_ptr<SG_Route> routes = readRoutes();
        if (!routes)
            return BI_FAIL(kAssertion, "Error while parsing routes");
        scene.addRoute(std::move(routes));
    }
}

/// Null for none, and after a failure.
std::unique_ptr<SG_Route> BI_BinParser::readRoutes()
{
    std::unique_ptr<SG_Route> first;
    SG_Route* last = nullptr;
    const auto readOne = [&] {
        auto route = std::make_unique<SG_Route>();
        visitRoute(*route);
        if (SG_Route* previous = std::exchange(last, route.get()))
            previous->setNext(std::move(route));
        else
            first = std::move(route);
    };

    if (m_in.readBool("ListDescription")) {
        do
            readOne();
        while (m_isSound && m_in.readBool("moreROUTEs"));
    } else {
        const uint32_t count = m_in.readSizedValue(5, "nBits", "length");
        if (m_in.isEOF())
            BI_FAIL("BinParser", "unexpected EOF");
        for (uint32_t i = 0; i < count && m_isSound; ++i)
            readOne();
    }
    return m_isSound ? std::move(first) : nullptr;
}

void BI_BinParser::visitRoute(SG_Route& route)
{
    if (!m_in.readBool("isUpdateable"))
        return readRouteBody(route, {});

    const uint32_t id = m_in.readValue(m_config.routeIDbits, "routeID");
    if (!checkInput())
        return;
    BI_IdMap& routeIds = m_state.getRouteIds();
    if (m_state.getUseNames()) {
        std::string name = readName("visitRoute: error in reading ROUTE Name");
        if (!m_isSound)
            return;
        routeIds.add(std::move(name), id);
    } else if (!routeIds.find(id)) {
        routeIds.add(BI_IdMap::makeRouteName(id), id);
    }
    readRouteBody(route, *routeIds.find(id));
}

/// What tells the two ends of a route apart: names, fields and messages.
struct BI_BinParser::RouteEndSyntax {
    const char* nodeName;
    const char* fieldName;
    const BI_FieldSubset& (BI_BinaryNodeTemplate::*getFields)() const;
    const char* unknownId;
    const char* deadNode;
    const char* badField;
};

// A route between fields of different types stays in the scene, unconnected.
void BI_BinParser::readRouteBody(SG_Route& route, std::string_view name)
{
    SG_Field* source = readRouteEnd({"outNodeID", "outFieldRef", &BI_BinaryNodeTemplate::getOut,
                                     "Route From Node unreferenced", "invalid from node Name",
                                     "Bad OUT field reference in ROUTE"});
    if (!source)
        return;
    SG_Field* destination =
        readRouteEnd({"inNodeID", "inFieldRef", &BI_BinaryNodeTemplate::getIn, "Route To Node unreferenced",
                      "Null BinaryTemplate returned", "Bad IN field reference in ROUTE"});
    if (destination)
        route.connect(name, source->getContainer(), destination->getContainer(), source, destination);
}

/// Null after a failure.
SG_Field* BI_BinParser::readRouteEnd(const RouteEndSyntax& syntax)
{
    const uint32_t id = m_in.readValue(m_config.nodeIDbits, syntax.nodeName);
    SG_Node* node = checkInput() ? requireNode(id, syntax.unknownId, syntax.deadNode) : nullptr;
    const BI_BinaryNodeTemplate* fields = node ? requireTemplate(node) : nullptr;
    if (!fields)
        return nullptr;

    const BI_FieldSubset& subset = (fields->*syntax.getFields)();
    SG_Field* field = node->getField(subset.toAll(m_in.readValue(subset.getBits(), syntax.fieldName)));
    if (checkInput() && !field)
        BI_FAIL(kAssertion, "%s", syntax.badField);
    return field;
}

void BI_BinParser::readPROTOs(SG_Scene& scene)
{
    if (!m_in.readBool("morePROTOs"))
        return;
    if (m_protoDepth == kMaxNesting)
        return BI_FAIL(nullptr, "protos are too deep ( > %d )", kMaxNesting);

    ++m_protoDepth;
    do {
        BI_NodeScope localNodes;
        BI_NodeScope* outerNodes = std::exchange(m_nodes, &localNodes);
        readProto(scene);
        m_nodes = outerNodes;
    } while (m_isSound && m_in.readBool("morePROTOs"));
    --m_protoDepth;
}

void BI_BinParser::readProto(SG_Scene& scene)
{
    const uint32_t id = m_in.readValue(m_config.protoIDbits, "protoID");
    if (!checkInput())
        return;
    const std::string name =
        m_state.getUseNames() ? readName("error in reading proto name") : "PROTO" + std::to_string(id);
    if (!m_isSound)
        return;
    m_state.getProtoIds().add(name, id);

    SG_Ref<SG_Proto> proto = SG_makeNode<SG_Proto>(name);
    proto->setOrder(m_protoCount++);
    readProtoInterface(*proto);
    if (!m_isSound)
        return;
    proto->setExtern(m_in.readBool("isExtern"));
    if (proto->isExtern())
        readUnquantized(proto->getUrl());
    else
        readProtoBody(*proto);
    if (m_isSound)
        readAnnotations(*proto);
    if (!m_isSound)
        return;

    m_state.getTemplate().addProtoTemplate(*proto);
    scene.addProto(name, std::move(proto));
}

void BI_BinParser::readProtoInterface(SG_Proto& proto)
{
    while (m_isSound && m_in.readBool("moreFields")) {
        const auto scope = static_cast<SG_Scope>(m_in.readValue(2, "eventType"));
        const SG_Type type{m_in.readValue(6, "fieldType")};
        if (!checkInput())
            return;
        const std::string name = m_state.getUseNames()
                                     ? readName("error in reading field name")
                                     : "PROTOfield" + std::to_string(proto.getFieldCount() + 1);
        if (!m_isSound)
            return;

        std::unique_ptr<SG_Field> field = SG_Field::makeField(type, name);
        if (!field) {
            OS_LOG_WARNING(nullptr, "BinParser: Can't create PROTO field");
            return fail();
        }
        field->setScope(scope);
        if (SG_hasValue(scope))
            readUnquantized(*field);
        proto.appendField(std::move(field));
    }
}

void BI_BinParser::readProtoBody(SG_Proto& proto)
{
    SG_Scene& body = proto.getBodyScene();
    const BodyProtos inScope(m_state.getNodeCreator(), body);
    readPROTOs(body);
    if (!m_isSound)
        return;

    const SG_NodeRef root = m_state.getNodeCreator().createNode("Group");
    body.setRootNode(root.get());
    SG_MFNode& children = *root->getFieldAs<SG_MFNode>("children");
    m_proto = &proto;
    do {
        SG_SFNode child;
        readUnquantized(child);
        if (m_isSound && !children.appendNode(child.getValue()))
            fail();
    } while (m_isSound && m_in.readBool("moreNodes"));
    m_proto = nullptr;

    if (m_isSound && m_in.readBool("hasROUTEs"))
        body.addRoute(readRoutes());
}

void BI_BinParser::readAnnotations(SG_Proto& proto)
{
    const bool useQuant = m_in.readBool("useQuant");
    const bool useAnim = m_in.readBool("useAnim");
    std::vector<SG_ProtoAnnotation> annotations;
    for (int index = 0; index < proto.getFieldCount() && m_isSound; ++index) {
        const SG_Field& field = *proto.getField(index);
        SG_ProtoAnnotation& annotation = annotations.emplace_back();
        if (useQuant && SG_hasValue(field.getScope())) {
            annotation.quantCategory = static_cast<uint8_t>(m_in.readValue(4, "quantCategory"));
            if (annotation.quantCategory == SG_ProtoAnnotation::kLinearScalar)
                annotation.quantBits = static_cast<uint8_t>(m_in.readValue(5, "quantBits"));
            if (m_in.readBool("hasMinMax")) {
                annotation.minValue = readProtoBound(field);
                annotation.maxValue = readProtoBound(field);
            }
        }
        if (useAnim && SG_receivesEvents(field.getScope()) && m_in.readBool("isDyn"))
            annotation.animCategory = static_cast<uint8_t>(m_in.readValue(4, "animCategory"));
        checkInput();
    }
    proto.setAnnotations(std::move(annotations));
}

/// A bound is coded as a whole value or element, of which one number is kept.
double BI_BinParser::readProtoBound(const SG_Field& interfaceField)
{
    const SG_Type kind = interfaceField.getKind();
    const std::unique_ptr<SG_Field> bound =
        SG_Field::makeField(SG_isListType(kind) ? SG_elementType(kind) : kind);
    readUnquantized(*bound);
    const std::optional<double> number = getFirstNumber(*bound);
    if (!number)
        OS_LOG_WARNING(nullptr, "Can't get max/min PROTO values.");
    return number.value_or(0.0);
}
