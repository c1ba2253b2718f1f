// The commands of an access unit.

#include "codec/Common/bifs/commands/BI_BinParser.h"

namespace {

// The enumerators stand for the 2-bit codes of the stream, so their order is part of the format.
enum class CommandCode : uint32_t { kInsertion, kDeletion, kReplacement, kSceneReplacement };
enum class ParameterType : uint32_t { kNode, kField, kIndexedValue, kRoute };
// Code 1 has no enumerator and is refused by `readPosition`.
enum class Position : uint32_t { kSpecified = 0, kBeginning = 2, kEnd = 3 };

constexpr int kChildPositionBits = 8;
constexpr int kElementPositionBits = 16;
constexpr double kMillisecondsPerSecond = 1000.0;

// Notes the action and the kind of target in the command as text and returns the code for
// dispatch. Whether the pair is allowed is left to the caller: type 1, "FIELD", is accepted for a
// replacement but not for an insertion or a deletion.
ParameterType readParameterType(BI_BinIn& in, SG_UpdateNode& command, const char* action)
{
    constexpr std::array kNames = {"NODE", "FIELD", "INDEXEDVALUE", "ROUTE"};
    const uint32_t type = in.readValue(2, "parameterType");
    command.action().setValue(action);
    if (type < kNames.size())
        command.what().setValue(kNames[type]);
    return ParameterType{type};
}

} // namespace

bool BI_BinParser::readCommand(std::unique_ptr<SG_Frame>& frames, double time)
{
    // The frame is created before its commands are read, so those completed before a fault remain
    // in it, while the faulty one is not added.
    auto& frame = addFrame<SG_UpdateFrame>(frames, time);
    // `visitSFTime` adds this to relative times, so it has to be set before any value is read.
    m_time = time;
    m_isSound = true;
    do {
        SG_Ref<SG_UpdateNode> command = SG_makeNode<SG_UpdateNode>();
        switch (CommandCode{m_in.readValue(2, "code")}) {
        case CommandCode::kInsertion: readInsertion(*command); break;
        case CommandCode::kDeletion: readDeletion(*command); break;
        case CommandCode::kReplacement: readReplacement(*command); break;
        case CommandCode::kSceneReplacement: readSceneReplacement(*command); break;
        default: OS_LOG_WARNING(nullptr, "invalid Command code"); fail();
        }
        if (!m_isSound)
            return false;

        // The stamp is in milliseconds and absolute: a unit at 2.5 seconds gives 2500.
        command->time().setValue(time * kMillisecondsPerSecond);
        command->absoluteTime().setValue(true);
        // Asked before the command is moved into the frame; one replaced scene marks the whole
        // frame.
        if (command->getScene())
            frame.setSceneReplace(true);
        frame.addUpdate(std::move(command));
    } while (m_in.readBool("continue"));
    return true;
}

void BI_BinParser::readInsertion(SG_UpdateNode& command)
{
    switch (readParameterType(m_in, command, "INSERT")) {
    case ParameterType::kNode: return readNodeInsertion(command);
    case ParameterType::kIndexedValue: return readIndexedValue(command);
    case ParameterType::kRoute: return readRouteInsertion(command);
    default: BI_FAIL(nullptr, "invalid insertion Command code");
    }
}

void BI_BinParser::readDeletion(SG_UpdateNode& command)
{
    switch (readParameterType(m_in, command, "DELETE")) {
    case ParameterType::kNode: return command.setTargetNode(readTargetNode());
    // The data type that comes back is of no use, since a deletion carries no value.
    case ParameterType::kIndexedValue: readIndexedTarget(command); break;
    case ParameterType::kRoute: return readRouteDeletion(command);
    default: OS_LOG_WARNING(nullptr, "invalid deletion Command code"); fail();
    }
}

void BI_BinParser::readReplacement(SG_UpdateNode& command)
{
    switch (readParameterType(m_in, command, "REPLACE")) {
    case ParameterType::kNode: return readNodeReplacement(command);
    case ParameterType::kField: return readFieldReplacement(command);
    case ParameterType::kIndexedValue: return readIndexedValue(command);
    case ParameterType::kRoute: return readRouteReplacement(command);
    default: OS_LOG_WARNING(nullptr, "invalid replace Command code"); fail();
    }
}

/// Null, having failed, for an identifier without a living node.
SG_Node* BI_BinParser::readTargetNode()
{
    SG_Node* node = requireNode(m_in.readValue(m_config.nodeIDbits, "nodeID"),
                                "invalid node ID in update Node", "invalid Node ID in update Node");
    if (!node)
        BI_FAIL(kAssertion, "invalid Node ID in Node Deletion");
    return node;
}

/// Makes the next node the command's target and returns its template; null after a failure.
const BI_BinaryNodeTemplate* BI_BinParser::readTarget(SG_UpdateNode& command)
{
    SG_Node* node = readTargetNode();
    command.setTargetNode(node);
    return node ? requireTemplate(node) : nullptr;
}

void BI_BinParser::readPosition(SG_UpdateNode& command, int bits)
{
    switch (Position{m_in.readValue(2, "position")}) {
    case Position::kSpecified:
        // The explicit form alone has further bits. For a child, the bits 00 and 00000101 give
        // position 5; for a list element the second part is 16 bits wide.
        command.position().setValue(static_cast<int32_t>(m_in.readValue(bits, "position")));
        checkInput();
        break;
    case Position::kBeginning: command.position().setValue(0); break;
    case Position::kEnd: command.position().setValue(SG_MField::kLast); break;
    default: OS_LOG_WARNING(nullptr, "error in indexed Position"); fail();
    }
}

void BI_BinParser::readNodeInsertion(SG_UpdateNode& command)
{
    const BI_BinaryNodeTemplate* fields = readTarget(command);
    if (fields)
        readPosition(command, kChildPositionBits);
    // This catches a missing template as well as a bad position, since both have called `fail`.
    if (!m_isSound)
        return;
    auto* children = command.getTargetNode()->getFieldAs<SG_MFNode>("children");
    if (!children)
        return BI_FAIL(kAssertion, "invalid parent Node for Node insertion ( no children field )");
    command.setTargetField(children);
    // The set of node types allowed in `children` decides how the new node's type is coded, so
    // another set would misread the bits that follow.
    readUnquantized(command.node(), fields->getNDT(children->getIndex()));
}

void BI_BinParser::readNodeReplacement(SG_UpdateNode& command)
{
    const uint32_t id = m_in.readValue(m_config.nodeIDbits, "nodeID");
    if (!checkInput())
        return;
    // Just the name is looked up, not the node, so a name whose node is gone can still be given a
    // new one.
    const std::string* name = m_nodes->ids.find(id);
    if (!name)
        return BI_FAIL(kAssertion, "invalid NodeID in Node Replacement");
    command.id().setValue(*name);
    readUnquantized(command.node());
    // The name is bound to the new node right away, so that later commands in the same unit
    // address that one and not its predecessor.
    if (m_isSound)
        m_nodes->defs.put(command.id().getValue(), command.node().getValue());
}

void BI_BinParser::readFieldReplacement(SG_UpdateNode& command)
{
    const BI_BinaryNodeTemplate* fields = readTarget(command);
    if (!fields)
        return;
    // The coded number counts the template's In fields; `inToAll` turns it into the index among
    // all fields, which `getField` and `getNDT` take.
    const int index = fields->inToAll(m_in.readValue(fields->getIn().getBits(), "inID"));
    if (!checkInput())
        return;
    SG_Field* field = command.getTargetNode()->getField(index);
    if (!field)
        return BI_FAIL(kAssertion, "invalid field reference in Field Replace command");
    // The value goes into a separate field, so the target keeps its present value while the unit
    // is read.
    command.setReplacedField(field);
    // The kind and the name decide how a value is coded.
    command.setValueField(SG_Field::makeField(field->getKind(), field->getName()));
    readUnquantized(*command.getValueField(), fields->getNDT(index));
}

/// Reads the list and the position that a command addresses; returns the list's node data type.
BI_NDT BI_BinParser::readIndexedTarget(SG_UpdateNode& command)
{
    const BI_BinaryNodeTemplate* fields = readTarget(command);
    // An empty result equals kWorld and is no sign of failure; callers look at `m_isSound`
    // instead.
    if (!fields)
        return {};
    const int index = fields->inToAll(m_in.readValue(fields->getIn().getBits(), "inID"));
    if (!checkInput())
        return {};

    SG_Field* field = command.getTargetNode()->getField(index);
    if (!field) {
        BI_FAIL(kAssertion, "Bad IN field reference in Update");
    } else if (field->isSingleValue()) {
        BI_FAIL(kAssertion, "invalid Field ID in update");
    } else {
        command.setTargetField(field);
        readPosition(command, kElementPositionBits);
    }
    return fields->getNDT(index);
}

void BI_BinParser::readIndexedValue(SG_UpdateNode& command)
{
    const BI_NDT ndt = readIndexedTarget(command);
    if (!m_isSound)
        return;
    // A fresh single value of the list's element type takes the reading; the data type matters if
    // the list holds nodes.
    command.setValueField(command.getTargetField()->newElementField());
    readUnquantized(*command.getValueField(), ndt);
}

void BI_BinParser::readRouteInsertion(SG_UpdateNode& command)
{
    command.setRoute(std::make_unique<SG_Route>());
    visitRoute(*command.getRoute());
}

// A Conditional may address a route that only another one's commands insert, so an unknown identifier is
// no fault, here and in a replacement.
void BI_BinParser::readRouteDeletion(SG_UpdateNode& command)
{
    const uint32_t id = m_in.readValue(m_config.routeIDbits, "routeID");
    if (!checkInput())
        return;
    if (const std::string* name = m_state.getRouteIds().find(id))
        return command.id().setValue(*name);
    OS_LOG_WARNING(nullptr,
                   "routeID in routeDeletion is not previously encountered... assuming ROUTE_%d. This will "
                   "fail if using USENAMES. This is Ok in Conditionals.",
                   static_cast<int>(id));
    // The made-up name lets the command go on, but unlike in a replacement it is not entered in
    // the table.
    command.id().setValue(BI_IdMap::makeRouteName(id));
}

void BI_BinParser::readRouteReplacement(SG_UpdateNode& command)
{
    const uint32_t id = m_in.readValue(m_config.routeIDbits, "routeID");
    if (!checkInput())
        return;
    BI_IdMap& routeIds = m_state.getRouteIds();
    if (!routeIds.find(id)) {
        OS_LOG_WARNING(
            nullptr,
            "Un-DEFed routeID in routeReplacement -- may be ok in Conditional, but not with USENAMES.");
        // Registering the name makes the lookup below succeed and lets later commands find the
        // same route name.
        routeIds.add(BI_IdMap::makeRouteName(id), id);
    }
    command.id().setValue(*routeIds.find(id));
    command.setRoute(std::make_unique<SG_Route>());
    readRouteBody(*command.getRoute(), command.id().getValue());
}

void BI_BinParser::readSceneReplacement(SG_UpdateNode& command)
{
    command.action().setValue("SCENEREPLACE");
    command.setScene(std::make_unique<SG_Scene>());
    // The old identifiers have to go before the new scene is read; afterwards this would also drop
    // those that the new scene has just defined.
    m_state.forgetScene();
    readScene(*command.getScene());
}
