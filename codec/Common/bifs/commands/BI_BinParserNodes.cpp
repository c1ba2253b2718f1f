// Nodes, the two descriptions of their fields, and the declarations of a Script.

#include "codec/Common/bifs/commands/BI_BinParser.h"

#include "codec/Common/bifs/commands/BI_ScriptDecoder.h"

namespace {

// Code 0 names no node type; readNodeType then reads another code from the table of the next
// version.
constexpr uint32_t kNextVersionCode = 0;
constexpr uint32_t kProtoInstanceCode = 1;

/// url, directOutput and mustEvaluate come before the declared fields.
constexpr int kScriptOwnFields = 3;

// Indexed by the 2-bit eventType of a Script field declaration, so the order is fixed by the
// stream: 0 is a field, 1 an eventIn, 2 an eventOut.
constexpr std::array kScriptFieldScopes = {SG_Scope::kField, SG_Scope::kEventIn, SG_Scope::kEventOut};

} // namespace

/// Null for NULL, and after a failure.
SG_NodeRef BI_BinParser::readNode()
{
    if (getDepth() > kMaxNesting) {
        BI_FAIL(nullptr, "scenegraph is too deep ( >%d )", kMaxNesting);
        return {};
    }
    if (m_in.readBool("isReused"))
        return readReusedNode();

    // Either part can be null after a failure, so m_isSound has to be tested before node or fields
    // is dereferenced.
    auto [node, fields] = readNodeType();
    if (!m_isSound)
        return {};
    if (m_newNodesScene && !node->isProtoInstance())
        node->setScene(m_newNodesScene);
    const std::optional<uint32_t> id = readNodeIdentity(*node);
    if (!m_isSound)
        return {};

    // Marks the node as open while its fields are read. Nothing returns before the matching
    // pop_back, so the two stay paired even when a field fails.
    m_openNodes.push_back(node.get());
    if (m_in.readBool("maskAccess"))
        readMaskNodeDescription(*node, *fields);
    else
        readListNodeDescription(*node, *fields);
    // Both quantization steps run while this node is still open, since they take the depth from
    // that state. Leaving comes before the push, so that it cannot touch the entry made for this
    // node.
    m_quantization.leave(getDepth());
    if (BI_QuantizationEnvironment::isParameterNode(*node))
        m_quantization.push(*node, getDepth());
    m_openNodes.pop_back();
    if (!m_isSound)
        return {};

    if (SG_Proto* instance = node->asProto())
        instance->publishFields();
    // readNodeIdentity has already set the name. Adding the id only now keeps the node's own
    // fields from finding this node through it.
    if (id)
        m_nodes->ids.add(node->getDEFName(), id);
    // A structured binding is not moved implicitly on return, hence the explicit std::move.
    return std::move(node);
}

SG_NodeRef BI_BinParser::readReusedNode()
{
    // The id with all bits set stands for NULL: with 10 bits that is 1023. It gives a null node
    // without a failure, so parsing goes on.
    const uint32_t nullId = (1U << m_config.nodeIDbits) - 1;
    const uint32_t id = m_in.readValue(m_config.nodeIDbits, "nodeID");
    if (!checkInput() || id == nullId)
        return {};
    SG_Node* node =
        requireNode(id, "USE-ing a node not previously defined", "USE a node not previously defined");
    // A reused node is not put on m_openNodes, so one is added here to match the depth at which
    // readNode pushes a new parameter node that is still open.
    if (node && BI_QuantizationEnvironment::isParameterNode(*node))
        m_quantization.push(*node, getDepth() + 1);
    return node;
}

BI_BinParser::NewNode BI_BinParser::readNodeType()
{
    const BI_NDT ndt = m_context.coding.ndt;
    // Each version has its own table and code width. A code 0 in version 1 followed by a 3 in
    // version 2 gives getNodeType(ndt, 2, 3); a 0 in the last version too ends the loop and fails.
    for (int version = 1; version <= BI_BinaryTemplate::kMaxVersion; ++version) {
        const uint32_t code =
            m_in.readValue(BI_BinaryTemplate::getLocalNodeTypeBits(ndt, version), "localNodeType");
        if (!checkInput())
            return {};
        if (code == kNextVersionCode)
            continue;
        // Code 0 is the escape to the next version, so real codes start at 1 and one equal to the
        // count is still accepted.
        if (code > BI_BinaryTemplate::getLocalNodeTypeCount(ndt, version)) {
            BI_FAIL(kAssertion, "Bad node reference in bit stream: Context exceeded");
            return {};
        }
        // Code 1 means a PROTO instance in this one version; in the others it is an ordinary table
        // entry.
        if (code == kProtoInstanceCode && version == BI_BinaryTemplate::kProtoVersion)
            return readProtoInstance();
        const int type = BI_BinaryTemplate::getNodeType(ndt, version, code);
        return {SG_NodeCreator::createBuiltinNode(type), &BI_BinaryTemplate::getBuiltinTemplate(type)};
    }
    BI_FAIL(kAssertion, "Max Version exceeded");
    return {};
}

BI_BinParser::NewNode BI_BinParser::readProtoInstance()
{
    const std::string* name =
        m_state.getProtoIds().find(m_in.readValue(m_config.protoIDbits, "protoNodeType"));
    if (!name) {
        BI_FAIL(kAssertion, "invalid protoID");
        return {};
    }
    // A PROTO that is named like a built-in type gives a node of that type.
    SG_NodeRef node = m_state.getNodeCreator().createNode(*name);
    // Only logged: a built-in node is still read, with the template found for it below. A null
    // node ends the parse.
    if (!node || !node->isProtoInstance())
        OS_LOG_ERROR(nullptr, "Couldn't create PROTO %s", name->c_str());
    if (!node) {
        fail();
        return {};
    }
    const BI_BinaryNodeTemplate* fields = m_state.getTemplate().findTemplate(*node);
    if (!fields)
        BI_FAIL(kAssertion, "NULL Binary template");
    return {std::move(node), fields};
}

/// Names an updateable node. Its identifier becomes known only after its fields.
std::optional<uint32_t> BI_BinParser::readNodeIdentity(SG_Node& node)
{
    // An empty result means either a node without an id or a failure; readNode tells them apart by
    // m_isSound.
    if (!m_in.readBool("isUpdateable"))
        return {};
    const uint32_t id = m_in.readValue(m_config.nodeIDbits, "nodeID");
    if (!checkInput())
        return {};
    const std::string name =
        m_state.getUseNames() ? readName("error in reading Node Name") : BI_IdMap::makeNodeName(id);
    if (!m_isSound)
        return {};

    node.setDEFName(name);
    node.setNodeId(static_cast<int>(id));
    // A repeated name is no failure. The flag makes readScene give the scene its DEF names again
    // in stream order, so that the last one wins.
    if (m_nodes->defs.get(name)) {
        OS_LOG_WARNING(nullptr, "Node %s DEFd more than once (may be okay in Conditional).", name.c_str());
        m_isNameRedefined = true;
    }
    m_nodes->defs.put(name, &node);
    return id;
}

// The index counts all fields of the node, not just the def ones, and must be valid, because the
// result of getField is dereferenced unchecked.
void BI_BinParser::readNodeField(SG_Node& node, const BI_BinaryNodeTemplate& fields, int index)
{
    SG_Field& field = *node.getField(index);
    readField(field, {fields.getCoding(index), &node, &field});
}

void BI_BinParser::readMaskNodeDescription(SG_Node& node, const BI_BinaryNodeTemplate& fields)
{
    if (m_proto)
        return readMaskInProto(node, fields);
    for (const int index : fields.getDef().getFields()) {
        if (m_isSound && m_in.readBool("mask"))
            readNodeField(node, fields, index);
    }
}

/// In a PROTO body every field has a bit, since events can be mapped too. A Script gains fields on the way.
void BI_BinParser::readMaskInProto(SG_Node& node, const BI_BinaryNodeTemplate& fields)
{
    // The field count is asked for on each pass: a Script's url can append declared fields while
    // it is read, and those then have mask bits of their own.
    for (int index = 0; index < node.getFieldCount() && m_isSound; ++index) {
        if (!m_in.readBool("mask"))
            continue;
        if (!m_in.readBool("isedField"))
            readNodeField(node, fields, index);
        else if (SG_Field* interfaceField = readInterfaceReference())
            m_proto->addIS(node.getField(index), interfaceField);
        else
            BI_FAIL(kAssertion, "Bad IS reference in PROTO");
    }
}

void BI_BinParser::readListNodeDescription(SG_Node& node, const BI_BinaryNodeTemplate& fields)
{
    while (m_isSound && !m_in.readBool("endFlag")) {
        if (m_proto && m_in.readBool("isedField")) {
            readListedIS(node);
            continue;
        }
        // The stream numbers the field within the def subset; defToAll turns that into the index
        // among all fields which readNodeField expects.
        const int index = fields.defToAll(m_in.readValue(fields.getDef().getBits(), "fieldRef"));
        if (index == BI_FieldSubset::kNoField)
            return BI_FAIL(kAssertion, "Index of Field is too large");
        readNodeField(node, fields, index);
    }
}

void BI_BinParser::readListedIS(const SG_Node& node)
{
    // Unlike the plain fieldRef of the list, this one runs over all fields of the node. Both
    // references are read before either is tested, and a null field means that the number was out
    // of range.
    const uint32_t index = m_in.readValue(BI_BinIn::bitsNeeded(node.getFieldCount() - 1), "fieldRef");
    SG_Field* bodyField = node.getField(static_cast<int>(index));
    SG_Field* interfaceField = readInterfaceReference();
    if (!interfaceField)
        return BI_FAIL(kAssertion, "Bad proto field IS reference in PROTO");
    if (!bodyField)
        return BI_FAIL(kAssertion, "Bad field IS reference in PROTO");
    m_proto->addIS(bodyField, interfaceField);
}

SG_Field* BI_BinParser::readInterfaceReference()
{
    // Needs m_proto, so callers come here only while a PROTO body is being read. Null when the
    // interface has no such field.
    const uint32_t index = m_in.readValue(BI_BinIn::bitsNeeded(m_proto->getFieldCount() - 1), "protoField");
    return m_proto->getField(static_cast<int>(index));
}

/// One element of a Script's url: field declarations, which go into the node, and then functions.
void BI_BinParser::readScriptField(SG_SFString& element)
{
    SG_Node* script = m_context.node;
    if (!script || script->getTypeName() != "Script")
        return BI_FAIL(kAssertion, "Script body outside a Script node");

    if (m_in.readBool("isListDescription")) {
        while (m_isSound && !m_in.readBool("endFlag"))
            readScriptFieldDeclaration(*script);
    } else {
        // The counted form has no end flags; checkInput in the loop stops a count that promises
        // more declarations than the input holds.
        const uint32_t count = m_in.readSizedValue(4, "fieldBits", "numFields");
        for (uint32_t i = 0; i < count && checkInput(); ++i)
            readScriptFieldDeclaration(*script);
    }
    m_in.readBool("reserved");
    if (!checkInput())
        return;

    BI_ScriptIdentifierVector identifiers;
    // The decoder gets the names of the declared fields in order, without the Script's own three.
    // Each name costs one unit of the budget plus its length in string sizes: where std::string
    // takes 32 bytes, a name of 70 characters costs 1 + 2 = 3.
    for (int index = kScriptOwnFields; index < script->getFieldCount(); ++index) {
        // Every further element starts from all the names again.
        if (!m_budget.spend(1 + script->getField(index)->getName().size() / sizeof(std::string)))
            return fail();
        identifiers.push_back(script->getField(index)->getName());
    }
    BI_ScriptDecoder decoder(m_in, m_state);
    decoder.setIdentifiers(std::move(identifiers));
    const std::optional<std::string> text = decoder.decode();
    if (!text)
        return BI_FAIL(kAssertion, "error while decoding Script field");
    element.setValue(*text);
}

void BI_BinParser::readScriptFieldDeclaration(SG_Node& script)
{
    const uint32_t eventType = m_in.readValue(2, "eventType");
    const SG_Type type{m_in.readValue(6, "fieldType")};
    const std::string name = readName("error reading script field name");
    if (!m_isSound)
        return;
    std::unique_ptr<SG_Field> field = SG_Field::makeField(type, name);
    if (!field)
        return BI_FAIL(kAssertion, "invalid fieldType");
    // Two bits can also give 3, which has no scope. Such a declaration is logged and left out of
    // the node, and parsing goes on with the next bit.
    if (eventType >= kScriptFieldScopes.size())
        return OS_LOG_ERROR(nullptr, "invalid eventype in script field %s", name.c_str());

    field->setScope(kScriptFieldScopes[eventType]);
    if (field->getScope() == SG_Scope::kField) {
        field->setIsDefault(false);
        if (m_in.readBool("hasInitialValue"))
            readUnquantized(*field);
    }
    // From here on the field counts for readMaskInProto, and its name goes to the script decoder.
    script.appendField(std::move(field));
}
