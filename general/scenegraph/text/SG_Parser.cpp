// SG_Parser: nodes, PROTOs and routes.

#include "general/scenegraph/text/SG_Parser.h"

#include "general/os/OS_Text.h"
#include "general/scenegraph/SG_Reservation.h"
#include "general/scenegraph/text/SG_ParserLog.h"

namespace {

// The characters that are kept of a name.
constexpr size_t kProtoFieldNameLength = 50;
constexpr size_t kScriptFieldNameLength = 100;

std::optional<SG_Scope> findScope(std::string_view text)
{
    for (const SG_Scope scope :
         {SG_Scope::kField, SG_Scope::kExposedField, SG_Scope::kEventIn, SG_Scope::kEventOut})
        if (text == SG_getScopeName(scope))
            return scope;
    return std::nullopt;
}

// Tries the codes 0 to 42 and passes over those without a field class: 11 to 31, where the string
// kinds would only repeat the name "SFString", and 41, which is kMFImage. A text "MFImage"
// therefore finds nothing.
std::optional<SG_Type> findType(std::string_view text)
{
    for (uint32_t code = 0; code <= static_cast<uint32_t>(SG_Type::kMFNode); ++code) {
        const SG_Type type{code};
        const bool hasClass = type <= SG_Type::kSFNode || (SG_isListType(type) && type != SG_Type::kMFImage);
        if (hasClass && text == OS_trim(SG_getTypeName(type)))
            return type;
    }
    return std::nullopt;
}

SG_ProtoAnnotation toProtoAnnotation(const SG_Tokenizer::Annotations& comment)
{
    return {static_cast<uint8_t>(comment.quantCategory), static_cast<uint8_t>(comment.quantBits),
            static_cast<uint8_t>(comment.animCategory), comment.minValue, comment.maxValue};
}

/// Counts one level for as long as it lives.
class Nesting {
public:
    explicit Nesting(int& depth) : m_depth(++depth) {}
    // A copy would take off a level that it had not added.
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    ~Nesting() { --m_depth; }

private:
    int& m_depth;
};

} // namespace

std::unique_ptr<SG_Field> makeFieldFromText(std::string_view scopeText, std::string_view typeText,
                                            std::string_view name)
{
    const auto scope = findScope(scopeText);
    const auto type = findType(typeText);
    if (!scope || !type)
        return nullptr;
    auto field = SG_Field::makeField(*type, name);
    field->setScope(*scope);
    return field;
}

/// Makes a PROTO's body the place for names, routes and further PROTOs for as long as it lives.
class SG_Parser::ProtoScope {
public:
    // Sets the outer DEF names aside, so that a USE in the body finds only nodes DEFed in that
    // body. The outer scene is remembered before enterScene puts the body's scene in its place; it
    // may be null when the PROTO stands outside any scene.
    ProtoScope(SG_Parser& parser, SG_Proto& proto)
        : m_parser(parser),
          m_outerScene(parser.m_scene),
          m_outerDEFs(std::exchange(parser.m_defs, {})),
          m_outerProto(std::exchange(parser.m_proto, &proto))
    {
        proto.getBodyScene().setParent(m_outerScene.get());
        parser.enterScene(proto.getBodyScene());
    }

    ProtoScope(const ProtoScope&) = delete;
    ProtoScope& operator=(const ProtoScope&) = delete;

    // Runs on early returns too. Popping the PROTO table undoes the one that enterScene added, so
    // the two must stay paired; otherwise the body's own PROTOs could still be looked up outside
    // it.
    ~ProtoScope()
    {
        m_parser.m_creator.popProtoTable();
        m_parser.m_scene = m_outerScene;
        m_parser.m_defs = std::move(m_outerDEFs);
        m_parser.m_proto = m_outerProto;
    }

private:
    SG_Parser& m_parser;
    SG_Weak<SG_Scene> m_outerScene;
    SG_DEFTable m_outerDEFs;
    SG_Proto* m_outerProto;
};

// The outer scene that the caller has set is kept, as it is no result of reading.
void SG_Parser::reset()
{
    resetTokens();
    m_creator = {};
    m_defs.clear();
    m_scene = {};
    m_ownScenes.clear();
    m_config.reset();
    m_animList.reset();
    m_protoCount = m_defNodeCount = m_defRouteCount = 0;
}

/// Whether the last token is that name.
bool SG_Parser::isKeyword(std::string_view keyword) const
{
    // The token type counts as well: a quoted "DEF" is a string and no keyword.
    return getTokenType() == SG_TOKEN_NAME && getTokenText() == keyword;
}

/// Reads a token; false when that closes the block or is the end of the input.
bool SG_Parser::continuesBefore(SG_Token closer)
{
    // The token that was read stays the last one, so loops go on with getTokenText rather than
    // reading again. The closer itself is used up.
    const SG_Token token = getToken();
    return token != closer && token != SG_TOKEN_EOF;
}

std::string SG_Parser::readTokenText(size_t maxLength)
{
    getToken();
    return getTokenText().substr(0, maxLength);
}

bool SG_Parser::expectOpenBrace()
{
    if (getToken() == SG_TOKEN_OPEN_BRACE)
        return true;
    SG_SYNTAX_ERROR("'{' expected");
    return false;
}

/// Most errors in a node take the token after them along.
SG_NodeRef SG_Parser::abandonNode()
{
    getToken();
    return nullptr;
}

void SG_Parser::enterScene(SG_Scene& scene)
{
    m_scene = &scene;
    m_creator.addProtoTable(scene.getProtoTable());
}

SG_Scene& SG_Parser::requireScene()
{
    // m_scene is only a weak reference, so m_ownScenes has to keep the new scene alive, and with
    // it the PROTOs that are declared there.
    if (!m_scene)
        enterScene(*m_ownScenes.emplace_back(std::make_unique<SG_Scene>()));
    return *m_scene.get();
}

// Reads any declarations first, then chooses by the token after them: DEF, USE or a node type.
// Where that token begins no node, as with "NULL" or a closing bracket, the result is null and the
// token stays the last one, so the caller can still look at it.
SG_NodeRef SG_Parser::parseNode()
{
    const Nesting nesting(m_nesting);
    // Each DEF prefix recurses as well: in "DEF A DEF B Group {}" the Group is read at level 3.
    // Level 400 is still read, and level 401 is skipped without recursion, which bounds the use of
    // the stack.
    if (m_nesting > kMaxNesting) {
        SG_SYNTAX_ERROR("nested more than %d levels deep", kMaxNesting);
        skipNestedText();
        return nullptr;
    }
    if (!parseDeclarations())
        return nullptr;
    if (getTokenType() == SG_TOKEN_STRING) {
        SG_PARSE_WARNING("found string instead of node at line %s", getLineText().c_str());
        return abandonNode();
    }
    if (getTokenType() != SG_TOKEN_NAME || isKeyword("NULL"))
        return nullptr;
    if (isKeyword("DEF"))
        return parseDEF();
    return isKeyword("USE") ? parseUSE() : parseNodeOfType();
}

/// Passes over one node without recursion, or up to the end of the block around it.
void SG_Parser::skipNestedText()
{
    // For "Group { children [ ] }" the depth goes 1, 2, 1, 0 and the last brace ends the skipping.
    // Only a brace does so at depth 0, because in "PROTO P [ ] { }" the body still follows the
    // bracket. A closer that belongs to the block around the node takes the depth to -1, which
    // ends the loop with that closer as the last token.
    for (int64_t depth = 0; depth >= 0;) {
        switch (getToken()) {
        case SG_TOKEN_EOF: return;
        case SG_TOKEN_OPEN_BRACE:
        case SG_TOKEN_OPEN_BRACKET: ++depth; break;
        case SG_TOKEN_CLOSE_BRACKET: --depth; break;
        case SG_TOKEN_CLOSE_BRACE:
            if (--depth == 0)
                return;
            break;
        default: break;
        }
    }
}

/// Passes over the body of a node of a type that no one knows, so that reading goes on after it.
void SG_Parser::skipUnknownNode()
{
    if (getToken() != SG_TOKEN_OPEN_BRACE)
        return;
    // skipNestedText has to count this brace itself; starting after it, it would take the node's
    // own closing brace for that of the block around.
    pushBackToken();
    skipNestedText();
    forgetToken(); // Its closing brace ends no list around it.
}

/// Reads the PROTOs and routes in front of a node, and the first token after them.
bool SG_Parser::parseDeclarations()
{
    // Goes round once for each declaration and stops at the first token that begins none, which
    // parseNode then examines without reading another.
    for (getToken();; getToken()) {
        if (isKeyword("PROTO") || isKeyword("EXTERNPROTO")) {
            if (!parseProto(isKeyword("EXTERNPROTO")))
                return false;
        } else if (isKeyword("ROUTE")) {
            // Without a scene nothing would take the keyword, and a list would meet it for ever.
            if (m_scene)
                pushBackToken();
            // parseRouteAmong reads the ROUTE keyword itself, which is why it was pushed back.
            if (!parseRouteIntoScene()) {
                SG_PARSE_ERROR("parseNode: couldn't parse ROUTE.");
                return false;
            }
        } else {
            return true;
        }
    }
}

SG_NodeRef SG_Parser::parseDEF()
{
    if (getToken() != SG_TOKEN_NAME) {
        SG_UNEXPECTED_TOKEN("DEF name");
        return abandonNode();
    }
    // Copied, since reading the node replaces the token text.
    const std::string name = getTokenText();
    SG_NodeRef node = parseNode();
    // When the memory for nodes is used up the input has been ended, so a missing node is no
    // syntax error to report here.
    if (!node && hasRunOutOfNodes())
        return nullptr;
    if (!node) {
        SG_SYNTAX_ERROR("node expected after a DEF instead of %s", getTokenText().c_str());
        return abandonNode();
    }
    node->setDEFName(name);
    if (m_defs.get(name))
        SG_PARSE_WARNING("Duplicated DEF name %s.", name.c_str());
    // The name is entered only after the whole node has been read. A USE of it inside the node's
    // own body thus can't find this node, which keeps a node from becoming its own descendant that
    // way.
    m_defs.put(name, node.get());
    ++m_defNodeCount;
    return node;
}

SG_NodeRef SG_Parser::parseUSE()
{
    if (getToken() != SG_TOKEN_NAME) {
        SG_UNEXPECTED_TOKEN("USE name");
        return abandonNode();
    }
    // Gives the DEFed node itself and no copy, so several parents may share it. For an unknown
    // name nothing more is read, because the name has already been used up.
    SG_Node* node = m_defs.get(getTokenText()).get();
    if (!node)
        SG_SYNTAX_ERROR("no node previously DEFed with %s", getTokenText().c_str());
    return node;
}

SG_NodeRef SG_Parser::parseNodeOfType()
{
    SG_NodeRef node = m_creator.createNode(getTokenText());
    // A null node has two causes that need different handling: no memory left, which ends the
    // input, or an unknown type, whose body is skipped so that reading can go on.
    if (!node && !SG_NodeMemory::hasRoom()) {
        endInput(); // What follows would ask for more and log each refusal.
        return nullptr;
    }
    if (!node) {
        SG_SYNTAX_ERROR("invalid node name '%s'", getTokenText().c_str());
        skipUnknownNode();
        return nullptr;
    }
    node->setSourceLine(getLineNumber());
    // No token has been read since the type name, so it is still the last one. A Script declares
    // fields of its own in its body, which parseFields would reject as unknown names.
    if (isKeyword("Script")) {
        if (parseScriptNode(*node))
            return node;
        SG_PARSE_ERROR("parseNode: can't parse Script node at line %s", getLineText().c_str());
        return nullptr;
    }

    SG_Proto* instance = node->asProto();
    // Only an instance of a PROTO has a body scene; it is hung below the current scene before the
    // instance's fields are read.
    if (instance)
        instance->getBodyScene().setParent(m_scene.get());
    // One unknown field name gives up the whole node, along with the fields already read.
    if (!expectOpenBrace() || !parseFields(*node))
        return abandonNode();
    // Has to follow parseFields, when the values given to this instance are in place.
    if (instance)
        instance->publishFields();
    return node;
}

bool SG_Parser::parseFields(SG_Node& node)
{
    while (continuesBefore(SG_TOKEN_CLOSE_BRACE)) {
        // Copied, because parseIS may read on to look for "IS", and the error message below still
        // needs this name.
        const std::string name = getTokenText();
        SG_Field* field = node.getFieldByName(name);
        // An IS may map an event of an exposedField by its own name, as "set_x IS move".
        if (parseIS(field ? field : node.getFieldByEventName(name)))
            continue;
        // Checked only after parseIS, since an event name such as "set_x" may stand before an IS
        // without being the name of a field.
        if (!field) {
            SG_SYNTAX_ERROR("invalid field name '%s'", name.c_str());
            return false;
        }
        readField(*field);
    }
    return true;
}

/// False when no "IS" stands in place of the field's value.
bool SG_Parser::parseIS(SG_Field* field)
{
    // IS ties a field to one in the interface of the PROTO around it, so outside a PROTO body no
    // token is read to look for it.
    if (!m_proto)
        return false;
    getToken();
    if (!isKeyword("IS")) {
        // This token begins the field's value and must be there for the caller to read.
        pushBackToken();
        return false;
    }
    getToken();
    if (!m_proto->addIS(field, m_proto->getFieldByName(getTokenText()))) {
        SG_PARSE_ERROR("parseNode: can't instantiate IS field '%s' on line %s", getTokenText().c_str(),
                       getLineText().c_str());
        // The caller's loop gets to see the token again: in "size IS }" it is the brace that
        // closes the node. The result is still true, as otherwise the caller would try to read a
        // value.
        pushBackToken();
    }
    return true;
}

bool SG_Parser::parseScriptNode(SG_Node& script)
{
    if (getToken() != SG_TOKEN_OPEN_BRACE) {
        SG_PARSE_ERROR("parseScriptNode: syntax error line %s : '{' expected", getLineText().c_str());
        return false;
    }
    while (continuesBefore(SG_TOKEN_CLOSE_BRACE)) {
        SG_Field* field = parseScriptField(script);
        if (!field)
            return false;
        // IS is looked for whatever the scope, because an eventIn or eventOut may be mapped too.
        // Without an IS, those two have no value to read.
        if (!parseIS(field) && SG_hasValue(field->getScope()))
            readField(*field);
    }
    return true;
}

/// The node's own field that the last token names, or the one that it begins to declare.
SG_Field* SG_Parser::parseScriptField(SG_Node& script)
{
    // One of the three built-in names is followed directly by its value or an IS. Any other token
    // is taken as a scope, as in "eventIn SFTime go", and two more tokens are read for type and
    // name.
    const std::string first = getTokenText();
    if (first == "url" || first == "directOutput" || first == "mustEvaluate")
        return script.getFieldByName(first);

    const std::string type = readTokenText(kScriptFieldNameLength);
    const std::string name = readTokenText(kScriptFieldNameLength);
    auto field = makeFieldFromText(first, type, name);
    if (!field) {
        SG_PARSE_ERROR("parseScriptNode : syntax error line %s : can't create field: %s",
                       getLineText().c_str(), name.c_str());
        return nullptr;
    }
    if (!script.appendField(std::move(field))) {
        SG_PARSE_ERROR("parseScriptNode: memory problem. Can't append field '%s'", name.c_str());
        return nullptr;
    }
    // The field was moved into the script, so it is fetched again from there, as the last one
    // appended.
    return script.getField(script.getFieldCount() - 1);
}

bool SG_Parser::parseProto(bool isExtern)
{
    if (getToken() != SG_TOKEN_NAME) {
        SG_PARSE_ERROR("parseProto: syntax error line %s : Proto name expected instead of %s",
                       getLineText().c_str(), getTokenText().c_str());
        return false;
    }
    const auto proto = SG_makeNode<SG_Proto>(getTokenText());
    // Counts from 0 as declarations begin: a PROTO that is nested in the body of number 0 gets
    // number 1. A declaration that fails later has still used its number.
    proto->setOrder(m_protoCount++);
    proto->setExtern(isExtern);
    if (!parseProtoInterface(*proto))
        return false;
    if (isExtern)
        readMFString(proto->getUrl());
    else if (!parseProtoBody(*proto))
        return false;
    // Comes after the body, when ProtoScope has put the outer scene back, so the PROTO is entered
    // where it was declared. Its own body could not yet find it, which keeps it from containing
    // itself.
    requireScene().addProto(proto->getTypeName(), proto);
    return true;
}

bool SG_Parser::parseProtoInterface(SG_Proto& proto)
{
    if (getToken() != SG_TOKEN_OPEN_BRACKET) {
        SG_SYNTAX_ERROR("'[' expected");
        return false;
    }
    // Gets one entry for each declaration, in order, so that the index of an annotation is that of
    // its field in the interface.
    std::vector<SG_ProtoAnnotation> annotations;
    for (bool more = continuesBefore(SG_TOKEN_CLOSE_BRACKET); more;) {
        if (!parseProtoField(proto))
            return false;
        // A comment annotates the declaration before it, and is seen on the way to the next token.
        more = continuesBefore(SG_TOKEN_CLOSE_BRACKET);
        annotations.push_back(toProtoAnnotation(takeAnnotations()));
    }
    proto.setAnnotations(std::move(annotations));
    return true;
}

bool SG_Parser::parseProtoField(SG_Proto& proto)
{
    const std::string scope = getTokenText();
    const std::string type = readTokenText(kProtoFieldNameLength);
    const std::string name = readTokenText(kProtoFieldNameLength);
    auto field = makeFieldFromText(scope, type, name);
    if (!field) {
        SG_PARSE_ERROR("parseProto : syntax error line %s : can't create field: %s %s", getLineText().c_str(),
                       type.c_str(), name.c_str());
        return false;
    }
    // An EXTERNPROTO lists its fields without default values, and events have none in either form.
    // Reading one there would swallow the next declaration.
    if (!proto.isExtern() && SG_hasValue(field->getScope()))
        readField(*field);
    if (proto.appendField(std::move(field)))
        return true;
    SG_PARSE_ERROR("parseProto: memory problem. Can't append field '%s'", name.c_str());
    return false;
}

bool SG_Parser::parseProtoBody(SG_Proto& proto)
{
    if (!expectOpenBrace())
        return false;
    // Must live until the function returns: the names, routes and PROTOs met while the children
    // are read belong to the body.
    const ProtoScope scope(*this, proto);
    // A body may list several nodes but its scene takes one root, so a Group gathers them as its
    // children.
    const SG_NodeRef group = m_creator.createNode("Group");
    if (!group)
        return false; // The nodes have taken all the memory that they may, which ends the input.
    readNodesUntil(SG_TOKEN_CLOSE_BRACE, *group->getFieldAs<SG_MFNode>("children"));
    proto.getBodyScene().setRootNode(group.get());
    return true;
}

std::unique_ptr<SG_Route> SG_Parser::parseRoute()
{
    return parseRouteAmong(m_defs);
}

bool SG_Parser::parseRouteIntoScene()
{
    // Without a scene not even the ROUTE keyword is read; parseDeclarations allows for that by not
    // pushing it back.
    auto route = m_scene ? parseRoute() : nullptr;
    return route && m_scene->addRoute(std::move(route));
}

bool SG_Parser::parseRoutes(SG_Scene& scene)
{
    // Set directly and not through enterScene, as reading routes needs no PROTO table and none is
    // popped afterwards.
    m_scene = &scene;
    // Stays true once a route has been added. In the "or" below, addRoute has to stand first, or
    // it would be skipped for all the routes after the first success.
    bool foundAny = false;
    // A route that fails is lost alone: the statements after it are still read.
    while (startsRoute())
        if (auto route = parseRouteAmong(scene.getDEFTable()))
            foundAny = scene.addRoute(std::move(route)) || foundAny;
    return foundAny;
}

/// Whether the next token begins a route statement; it is pushed back.
bool SG_Parser::startsRoute()
{
    getToken();
    // A named route begins with DEF, as in "DEF R ROUTE A.x TO B.y". A DEF before a node passes
    // this test as well and is only turned down in parseRouteAmong.
    const bool isRoute = isKeyword("ROUTE") || isKeyword("DEF");
    pushBackToken();
    return isRoute;
}

std::unique_ptr<SG_Route> SG_Parser::parseRouteAmong(const SG_DEFTable& nodes)
{
    // A token that is no name is put back without an error, so the caller can read it as something
    // else.
    if (getToken() != SG_TOKEN_NAME) {
        pushBackToken();
        return nullptr;
    }
    std::string defName;
    if (isKeyword("DEF")) {
        if (!expectInRoute(getToken() == SG_TOKEN_NAME, "ROUTE def name"))
            return nullptr;
        defName = getTokenText();
        // Brings the ROUTE keyword up as the last token, as it already is when there is no DEF in
        // front.
        getToken();
    }
    const auto from = expectInRoute(isKeyword("ROUTE"), "'ROUTE'") ? parseRouteEnd() : std::nullopt;
    if (!from)
        return nullptr;
    getToken();
    const auto to = expectInRoute(isKeyword("TO"), "'TO'") ? parseRouteEnd() : std::nullopt;
    if (!to)
        return nullptr;

    auto route = std::make_unique<SG_Route>();
    // Both node names are looked up in `nodes`: the parser's own DEFs for parseRoute, the scene's
    // for parseRoutes. The route joins no scene here; that is left to the caller.
    if (route->connectByName(defName, from->node, from->field, to->node, to->field, nodes, nullptr))
        return route;
    const std::string reason = SG_Route::describeFailure(from->node, from->field, to->node, to->field, nodes);
    SG_PARSE_ERROR("route error line %s : problem with adding route from %s.%s to %s.%s! %s",
                   getLineText().c_str(), from->node.c_str(), from->field.c_str(), to->node.c_str(),
                   to->field.c_str(), reason.c_str());
    return nullptr;
}

std::optional<SG_Parser::FieldPath> SG_Parser::parseRouteEnd()
{
    if (!expectInRoute(getToken() == SG_TOKEN_NAME, "node name"))
        return std::nullopt;
    const std::string node = getTokenText();
    // The order matters, as each check reads one token: the name after the dot is read only once
    // the dot has been found.
    if (!expectInRoute(getToken() == SG_TOKEN_DOT, "'.'")
        || !expectInRoute(getToken() == SG_TOKEN_NAME, "field name"))
        return std::nullopt;
    return FieldPath(node, getTokenText());
}

// The caller's argument has already read the token, so the text logged here is that of the token
// found in place of the expected one. Handing the result back lets checks be chained with the
// reading that follows.
bool SG_Parser::expectInRoute(bool isThere, const char* expected) const
{
    if (!isThere)
        SG_SYNTAX_ERROR("%s expected instead of %s!", expected, getTokenText().c_str());
    return isThere;
}
