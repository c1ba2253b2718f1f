// SG_Parser: the top level of a text, its commands and their frames.

#include "general/scenegraph/text/SG_Parser.h"

#include "general/scenegraph/text/SG_ParserLog.h"

#include <cmath>
#include <map>

/// What a command says when its "node.field" does not resolve. Each text is followed by the whole ID,
/// or by just the part in question.
struct SG_Parser::TargetMessages {
    enum class Shown { kId, kPart, kNothing };

    struct Message {
        const char* text;
        Shown shown = Shown::kId;

        void log(const std::string& id, const std::string& part) const
        {
            const char* name = shown == Shown::kId ? id.c_str() : shown == Shown::kPart ? part.c_str() : "";
            OS_LOG_ERROR("textParser", "%s%s", text, name);
        }
    };

    Message noNode;
    Message noField;
    Message noList;
};

namespace {

using Action = SG_UpdateNode::Action;
using Subject = SG_UpdateNode::Subject;

constexpr double kSecondsPerMillisecond = 0.001;

/// Has the parser read from a command's "value" for as long as it lives.
class ValueSource {
public:
    ValueSource(SG_Parser& parser, const SG_UpdateNode& command)
        : m_parser(parser), m_outerSources(parser.getInputSourceCount())
    {
        parser.pushStringInputSource(command.value().getValue().c_str());
    }

    ValueSource(const ValueSource&) = delete;
    ValueSource& operator=(const ValueSource&) = delete;

    /// The value may have included files that were not read to their end.
    ~ValueSource()
    {
        while (m_parser.getInputSourceCount() > m_outerSources)
            m_parser.popInputSource();
    }

private:
    SG_Parser& m_parser;
    size_t m_outerSources;
};

std::unique_ptr<SG_Route> parseValueAsRoute(SG_Parser& parser, const SG_UpdateNode& command)
{
    const ValueSource source(parser, command);
    return parser.parseRoute();
}

void parseValueInto(std::unique_ptr<SG_Field> field, SG_Parser& parser, SG_UpdateNode& command)
{
    const ValueSource source(parser, command);
    parser.readField(*field);
    command.setValueField(std::move(field));
}

} // namespace

SG_NodeRef SG_Parser::parseTopNode(SG_Scene& scene)
{
    if (getInputSourceCount() == 0)
        return nullptr;
    enterScene(scene);
    return parseNode();
}

/// The current scene, if this parser made it, or else a new current scene.
std::unique_ptr<SG_Scene> SG_Parser::takeScene()
{
    if (m_ownScenes.empty() || m_ownScenes.back().get() != m_scene.get())
        m_scene = {};
    requireScene();
    auto scene = std::move(m_ownScenes.back());
    m_ownScenes.pop_back();
    return scene;
}

SG_Ref<SG_UpdateNode> SG_Parser::parseUpdate()
{
    // A PROTO instance that an error drops keeps its share of the allowance until the scope ends. Else a text
    // could have the largest one made again and again, for a few bytes each.
    const SG_DeferredFree deferred;
    // The names stay for later input.
    struct Compaction {
        ~Compaction() { defs.compactAfterGrowingFrom(sizeBefore); }
        SG_DEFTable& defs;
        size_t sizeBefore;
    } const compaction{m_defs, m_defs.size()};
    while (getInputSourceCount() > 0) {
        m_scene = {};
        if (getToken() == SG_TOKEN_EOF)
            break;
        if (isKeyword("Update"))
            return parseUpdateBlock();
        pushBackToken();
        if (getTokenText() == "BIFSConfig")
            parseConfig();
        else if (getTokenText() == "Anim")
            parseAnim();
        else
            return parsePlainScene();
    }
    return nullptr;
}

void SG_Parser::parseConfig()
{
    if (m_config)
        SG_PARSE_WARNING("multiple BIFSConfigs,  line %s, keep the last one", getLineText().c_str());
    m_config = parseNode();
}

void SG_Parser::parseAnim()
{
    const SG_NodeRef node = parseNode();
    if (auto* anim = dynamic_cast<SG_AnimNode*>(node.get()))
        anim->setNext(std::exchange(m_animList, anim));
}

SG_Ref<SG_UpdateNode> SG_Parser::parseUpdateBlock()
{
    auto command = SG_makeNode<SG_UpdateNode>();
    const bool isComplete = expectOpenBrace() && parseUpdateFields(*command);

    // PROTOs declared inside any command but a scene replacement end with it.
    if (m_scene && !command->getScene())
        takeScene().reset();
    if (!isComplete)
        return nullptr;
    preprocessUpdate(*command);
    return command;
}

bool SG_Parser::parseUpdateFields(SG_UpdateNode& command)
{
    while (continuesBefore(SG_TOKEN_CLOSE_BRACE)) {
        SG_Field* field = command.getFieldByName(getTokenText());
        if (!field) {
            SG_SYNTAX_ERROR("invalid update field name '%s'", getTokenText().c_str());
            return false;
        }
        readField(*field);
        if (command.getAction() == Action::kReplaceScene && !command.getScene())
            command.setScene(takeScene());
    }
    return true;
}

SG_Ref<SG_UpdateNode> SG_Parser::parsePlainScene()
{
    auto command = SG_makeNode<SG_UpdateNode>();
    command->setScene(takeScene());
    command->action().setValue("SCENEREPLACE");
    // A name or a string that begins no node gets its message from the node reader; a stray "}" or number
    // would pass unsaid.
    const SG_Token first = getToken();
    pushBackToken();
    if (first != SG_TOKEN_EOF && first != SG_TOKEN_NAME && first != SG_TOKEN_STRING)
        SG_UNEXPECTED_TOKEN("node");
    readField(command->node());
    // A first node of a type that no one knows is passed over, as a later one is.
    while (!command->node().getValue() && startsFurtherNode())
        readField(command->node());
    if (!command->node().getValue())
        return nullptr;

    SG_Scene& scene = *command->getScene();
    scene.setRootNode(parseFurtherNodes(command->node().getValue()).get());
    if (isKeyword("ROUTE"))
        parseRoutesToTheEnd(scene);
    return command;
}

/// The routes that end a plain scene. A node after them is lost, and said to be.
void SG_Parser::parseRoutesToTheEnd(SG_Scene& scene)
{
    parseRoutes(scene);
    const bool isNodeAfter = getToken() == SG_TOKEN_NAME;
    pushBackToken();
    if (!isNodeAfter)
        return;
    [[maybe_unused]] const auto none =
        parseRouteAmong(scene.getDEFTable()); // Says what it met, and takes it.
    OS_LOG_ERROR("Parser", "this VRML can be valid but is not supported by this parser ! all the nodes "
                           "must be in a single Group node");
}

/// Whether the next token, which is pushed back, may begin one more node of a plain scene.
bool SG_Parser::startsFurtherNode()
{
    const bool isNode = getToken() == SG_TOKEN_NAME && !isKeyword("Anim") && !isKeyword("ROUTE");
    pushBackToken();
    return isNode;
}

/// The root of a plain scene: its only node, or a Group of all. The token after them is pushed back.
SG_NodeRef SG_Parser::parseFurtherNodes(SG_NodeRef first)
{
    std::vector<SG_NodeRef> nodes{std::move(first)};
    while (startsFurtherNode()) {
        if (SG_NodeRef node = parseNode())
            nodes.push_back(std::move(node));
    }
    if (nodes.size() == 1)
        return nodes.front();

    SG_NodeRef group = m_creator.createNode("Group");
    SG_MFNode& children = *group->getFieldAs<SG_MFNode>("children");
    for (const SG_NodeRef& node : nodes)
        children.appendNode(node.get());
    return group;
}

void SG_Parser::preprocessUpdate(SG_UpdateNode& command)
{
    command.deriveTime();
    if (!command.action().hasText()) {
        SG_PARSE_WARNING("preprocessUpdate: empty 'action' field");
        return command.action().setValue("X");
    }
    if (command.getAction() != Action::kReplaceScene && !command.what().hasText()) {
        SG_PARSE_WARNING("preprocessUpdate: empty 'what' field");
        return command.what().setValue("X");
    }
    switch (command.getAction()) {
    case Action::kDelete: return resolveDeletion(command);
    case Action::kInsert: return resolveInsertion(command);
    case Action::kReplace: return resolveReplacement(command);
    case Action::kReplaceScene: return resolveSceneReplacement(command);
    }
    SG_PARSE_WARNING("Bad Update command.");
}

void SG_Parser::resolveDeletion(SG_UpdateNode& command)
{
    static constexpr TargetMessages kIndexed = {
        {"IdxValue Delete: Can't access node ID ", TargetMessages::Shown::kPart},
        {"IdxValue Delete: Can't access field Named ", TargetMessages::Shown::kPart},
        {"IdxValue Delete: Bad field type (SFField) from ID", TargetMessages::Shown::kNothing},
    };
    switch (command.getSubject()) {
    case Subject::kIndexedValue: resolveList(command, kIndexed); break;
    case Subject::kNode: resolveNode(command, "Node Delete"); break;
    case Subject::kRoute: break;
    default: SG_PARSE_WARNING("Bad delete command.");
    }
}

void SG_Parser::resolveInsertion(SG_UpdateNode& command)
{
    static constexpr TargetMessages kIndexed = {
        {"IdxValue Insert: Can't access node ", TargetMessages::Shown::kPart},
        {"IdxValue Insert: Can't access field from ID "},
        {"IdxValue Insert: Bad field type (SFFIELD) from ID "},
    };
    switch (command.getSubject()) {
    case Subject::kIndexedValue:
        if (const SG_MField* list = resolveList(command, kIndexed))
            parseValueInto(list->newElementField(), *this, command);
        break;
    case Subject::kNode:
        if (const SG_Node* node = resolveNode(command, "Node Insert")) {
            command.setTargetField(node->getFieldAs<SG_MFNode>("children"));
            if (!command.getTargetField())
                OS_LOG_ERROR("textParser", "Node Insert: Can't access children of node %s",
                             command.id().getValue().c_str());
        }
        break;
    case Subject::kRoute: command.setRoute(parseValueAsRoute(*this, command)); break;
    default: SG_PARSE_WARNING("Bad insert command.");
    }
}

void SG_Parser::resolveReplacement(SG_UpdateNode& command)
{
    static constexpr TargetMessages kField = {
        {"IdxValue Replace: Can't access node ", TargetMessages::Shown::kPart},
        {"IdxValue Replace: Can't access field from ID "},
    };
    static constexpr TargetMessages kIndexed = {
        {"IdxValue Replace: Can't access node from ID "},
        {"IdxValue Replace: Can't access field from ID "},
        {"IdxValue Replace: Bad field type (SFField) from ID "},
    };
    switch (command.getSubject()) {
    case Subject::kField:
        if (SG_Field* field = resolveField(command, kField)) {
            command.setReplacedField(field);
            parseValueInto(field->clone(), *this, command);
        }
        break;
    case Subject::kIndexedValue:
        if (const SG_MField* list = resolveList(command, kIndexed))
            parseValueInto(list->newElementField(), *this, command);
        break;
    case Subject::kNode: break;
    case Subject::kRoute: resolveRouteReplacement(command); break;
    default: SG_PARSE_WARNING("Bad replace command.");
    }
}

void SG_Parser::resolveRouteReplacement(SG_UpdateNode& command)
{
    auto route = parseValueAsRoute(*this, command);
    if (!route) {
        SG_PARSE_ERROR("Error reading ROUTE %s replacement", command.id().getValue().c_str());
        return;
    }
    if (!route->getDEFName().empty())
        SG_PARSE_WARNING("Can't replace ROUTE with DEFd ROUTE: '%s'", route->getDEFName().c_str());
    route->setDEFName(command.id().getValue());
    command.setRoute(std::move(route));
}

void SG_Parser::resolveSceneReplacement(SG_UpdateNode& command)
{
    if (const std::string& path = command.url().getValue(); !path.empty()) {
        // The rest of the file is the input from here on.
        pushFileInputSource(path, false);
        auto scene = std::make_unique<SG_Scene>();
        scene->setRootNode(parseTopNode(*scene).get());
        command.setScene(std::move(scene));
    } else if (SG_Scene* scene = command.getScene()) {
        scene->setRootNode(command.node().getValue());
        const ValueSource source(*this, command);
        parseRoutes(*scene);
    }
}

SG_Node* SG_Parser::findTarget(const std::string& name) const
{
    if (SG_Node* node = m_defs.get(name).get())
        return node;
    return m_outerScene ? m_outerScene->getDEFTable().get(name).get() : nullptr;
}

SG_Node* SG_Parser::resolveNode(SG_UpdateNode& command, const char* commandName)
{
    const std::string& id = command.id().getValue();
    SG_Node* node = findTarget(id);
    if (!node)
        OS_LOG_ERROR("textParser", "%s: Can't access node ID %s", commandName, id.c_str());
    command.setTargetNode(node);
    return node;
}

SG_Field* SG_Parser::resolveField(SG_UpdateNode& command, const TargetMessages& messages)
{
    const std::string& id = command.id().getValue();
    const size_t dot = id.find('.');
    const FieldPath path =
        dot != std::string::npos ? FieldPath(id.substr(0, dot), id.substr(dot + 1)) : FieldPath({}, {});

    SG_Node* node = findTarget(path.node);
    if (!node) {
        messages.noNode.log(id, path.node);
        return nullptr;
    }
    command.setTargetNode(node);
    SG_Field* field = node->getFieldByName(path.field);
    if (!field)
        messages.noField.log(id, path.field);
    return field;
}

SG_MField* SG_Parser::resolveList(SG_UpdateNode& command, const TargetMessages& messages)
{
    SG_Field* field = resolveField(command, messages);
    if (field && field->isSingleValue())
        messages.noList.log(command.id().getValue(), field->getName());
    command.setTargetField(field);
    return command.getTargetField();
}

std::unique_ptr<SG_UpdateFrame> SG_Parser::parseUpdateFrames()
{
    const SG_DeferredFree deferred; // One allowance for all the commands.
    std::map<double, std::unique_ptr<SG_UpdateFrame>> frames;
    double previousTime = 0;
    while (auto command = parseUpdate()) {
        if (!frames.empty() && !command->absoluteTime().getValue())
            command->time().setValue(command->time().getValue() + previousTime);
        // Infinities of both signs add up to a time that has no place in the order.
        if (!std::isnan(command->time().getValue()))
            previousTime = command->time().getValue();

        const double seconds = previousTime * kSecondsPerMillisecond;
        auto& frame = frames[seconds];
        if (!frame)
            frame = std::make_unique<SG_UpdateFrame>(seconds);
        if (command->getAction() == Action::kReplaceScene)
            frame->setSceneReplace(true);
        frame->addUpdate(std::move(command));
    }

    std::unique_ptr<SG_UpdateFrame> chain;
    for (auto& [seconds, frame] : frames) {
        if (chain)
            chain->append(std::move(frame));
        else
            chain = std::move(frame);
    }
    return chain;
}
