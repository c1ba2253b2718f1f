// SG_PrintVisitor: turning what a command addresses and carries into its text fields.

#include "general/scenegraph/text/SG_PrintVisitor.h"

#include "general/os/OS_Debug.h"
#include "general/scenegraph/commands/SG_UpdateNode.h"

namespace {

using Action = SG_UpdateNode::Action;
using Subject = SG_UpdateNode::Subject;

/// Sets "value" to what `write` prints.
template <typename Write>
void describeValue(SG_UpdateNode& command, Write write)
{
    // A printer of its own writes into memory, with no indentation and no names written yet, so a
    // named node comes out in full with its DEF and not as a USE of something outside this text.
    SG_PrintVisitor printer;
    write(printer);
    std::string text = printer.getText();
    // The visit methods end a value with a line end, as in "TRUE\n", which does not belong in the
    // field.
    SG_StripNewline(text);
    command.value().setValue(text);
}

void describeNode(SG_UpdateNode& command, const char* noNode)
{
    if (const SG_Node* node = command.getTargetNode())
        command.id().setValue(node->getDEFName());
    else
        OS_LOG_ERROR("textParser", "%s", noNode);
}

// Sets the ID to node name, dot, field name: field "size" of node "Box1" gives "Box1.size". On
// failure the ID stays as it was, and a missing node is reported before a missing field.
bool describeField(SG_UpdateNode& command, const SG_Field* field, const char* noNode, const char* noField)
{
    const SG_Node* node = command.getTargetNode();
    if (!node || !field) {
        OS_LOG_ERROR("textParser", "%s", node ? noField : noNode);
        return false;
    }
    command.id().setValue(node->getDEFName() + "." + field->getName());
    return true;
}

void describeFieldAndValue(SG_UpdateNode& command, const SG_Field* field, const char* noNode,
                           const char* noField)
{
    // The ID is set first and stays set when the command carries no value; "value" is then left
    // alone.
    if (describeField(command, field, noNode, noField) && command.getValueField())
        describeValue(command, [&](SG_PrintVisitor& printer) { command.getValueField()->accept(printer); });
}

// A deletion carries no value, so at most the ID is filled; for a route both fields stay as they
// are.
void describeDeletion(SG_UpdateNode& command)
{
    switch (command.getSubject()) {
    case Subject::kIndexedValue:
        describeField(command, command.getTargetField(), "IdxField Delete: Bad Node ID.",
                      "IdxValue Delete: Bad Field.");
        break;
    case Subject::kNode: describeNode(command, "Node Delete: Bad Node ID."); break;
    case Subject::kRoute: break;
    default: OS_LOG_ERROR("Printer", "Bad delete.");
    }
}

void describeInsertion(SG_UpdateNode& command)
{
    switch (command.getSubject()) {
    case Subject::kIndexedValue:
        describeFieldAndValue(command, command.getTargetField(), "IdxValue Insert: Bad Node ID.",
                              "IdxValue Insert: Bad Field.");
        break;
    case Subject::kNode: describeNode(command, "Node Insert: Bad Node ID."); break;
    case Subject::kRoute:
        // visitRoute keeps the route's DEF name, which an inserted route brings with it; a
        // replacement goes through printRoute, which leaves the name out.
        if (SG_Route* route = command.getRoute())
            describeValue(command, [route](SG_PrintVisitor& printer) { printer.visitRoute(*route); });
        break;
    default: OS_LOG_ERROR("Printer", "Bad insert");
    }
}

void describeReplacement(SG_UpdateNode& command)
{
    switch (command.getSubject()) {
    case Subject::kField:
        describeFieldAndValue(command, command.getReplacedField(), "Field Replace : Bad Node ID.",
                              "Field Replace: Bad Field.");
        break;
    case Subject::kIndexedValue:
        describeFieldAndValue(command, command.getTargetField(), "Idx Field Replace : Bad Node ID.",
                              "Idx Field Replace: Bad Field.");
        break;
    // Replacing a whole node changes neither field.
    case Subject::kNode: break;
    case Subject::kRoute:
        if (const SG_Route* route = command.getRoute())
            describeValue(command, [route](SG_PrintVisitor& printer) { printer.printRoute(*route); });
        break;
    default: OS_LOG_ERROR("Printer", "Bad replace.");
    }
}

// Puts just the routes of the new scene into "value". Its PROTOs and nodes are written later, by
// SG_PrintVisitor::printField, in place of the "node" field.
void describeSceneReplacement(SG_UpdateNode& command)
{
    if (const SG_Scene* scene = command.getScene())
        describeValue(command,
                      [scene](SG_PrintVisitor& printer) { printer.visitRouteList(scene->getRoutes()); });
}

} // namespace

void SG_PrintVisitor::preprocessUpdate(SG_UpdateNode& command)
{
    command.deriveTime();
    // An empty action or subject is replaced by a visible marker and ends the work, so "ID" and
    // "value" keep what they had.
    if (command.action().getValue().empty()) {
        OS_LOG_ERROR("Printer", "preprocessUpdate: empty 'action' field");
        return command.action().setValue("XBad Action");
    }
    // A scene replacement addresses the whole scene and so needs no "what".
    if (command.getAction() != Action::kReplaceScene && !command.what().hasText()) {
        OS_LOG_ERROR("Printer", "preprocessUpdate: empty 'what' field");
        return command.what().setValue("XBad What");
    }
    switch (command.getAction()) {
    case Action::kDelete: return describeDeletion(command);
    case Action::kInsert: return describeInsertion(command);
    case Action::kReplace: return describeReplacement(command);
    case Action::kReplaceScene: return describeSceneReplacement(command);
    }
    // Each case above returns, so this is reached for an action that is none of the four.
    OS_LOG_ERROR("Printer", "Bad Update command.");
}
