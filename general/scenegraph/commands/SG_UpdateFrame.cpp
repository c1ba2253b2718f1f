/*
 * Applies a frame's commands to a scene in the order they were added. `apply` starts a new cascade
 * for each command and hands it to `processUpdate`, which chooses a helper by action; that helper
 * chooses by subject. Element and field changes go straight to the command's target field, while
 * nodes, routes and whole scenes go through the scene's own methods.
 */
#include "general/scenegraph/commands/SG_UpdateFrame.h"

#include "general/os/OS_Debug.h"

namespace {

using Action = SG_UpdateNode::Action;
using Subject = SG_UpdateNode::Subject;

// False when there is no target list or the list refuses the position; only the second case is
// logged here.
bool removeElement(const SG_UpdateNode& command)
{
    SG_MField* list = command.getTargetField();
    if (!list)
        return false;
    const int position = command.position().getValue();
    if (list->removeElement(position))
        return true;
    OS_LOG_ERROR("processUpdate", "could not delete value at position %d", position);
    return false;
}

// The result tells whether there was a list to insert into, not what the list made of the position
// or element.
bool insertElement(const SG_UpdateNode& command, const SG_Field* element)
{
    SG_MField* list = command.getTargetField();
    if (list)
        list->insertElementFromField(command.position().getValue(), element);
    return list != nullptr;
}

bool replaceElement(const SG_UpdateNode& command)
{
    SG_MField* list = command.getTargetField();
    if (list)
        list->setElementFromField(command.position().getValue(), command.getValueField());
    return list != nullptr;
}

bool replaceField(const SG_UpdateNode& command)
{
    SG_Field* field = command.getReplacedField();
    if (field)
        field->copyFrom(command.getValueField());
    return field != nullptr;
}

bool processDeletion(SG_UpdateNode& command, SG_Scene& scene)
{
    switch (command.getSubject()) {
    case Subject::kIndexedValue: return removeElement(command);
    case Subject::kNode: scene.deleteNode(command.getTargetNode()); return true;
    case Subject::kRoute: scene.removeRoute(command.id().getValue()); return true;
    default: return true;
    }
}

bool processInsertion(SG_UpdateNode& command, SG_Scene& scene)
{
    switch (command.getSubject()) {
    case Subject::kIndexedValue: return insertElement(command, command.getValueField());
    // The command's node field itself serves as the element, since the list takes its new value
    // from a field.
    case Subject::kNode: return insertElement(command, &command.node());
    // Ownership of the route passes from the command to the scene.
    case Subject::kRoute: return scene.addRoute(command.releaseRoute());
    default: return true;
    }
}

bool processReplacement(SG_UpdateNode& command, SG_Scene& scene)
{
    switch (command.getSubject()) {
    case Subject::kField: return replaceField(command);
    case Subject::kIndexedValue: return replaceElement(command);
    case Subject::kNode: scene.replaceNode(command.id().getValue(), command.node().getValue()); return true;
    // A missing old route is logged but doesn't stop the new one from being added. The new route
    // goes to the end of the chain, not to the place of the old one.
    case Subject::kRoute:
        scene.removeRoute(command.id().getValue());
        return scene.addRoute(command.releaseRoute());
    default: return true;
    }
}

bool replaceScene(const SG_UpdateNode& command, SG_Scene& scene)
{
    SG_Scene* carried = command.getScene();
    // The carried scene is emptied by this, so its contents can be handed over only once.
    if (carried)
        carried->moveContentsTo(scene);
    return carried != nullptr;
}

} // namespace

SG_UpdateFrame::SG_UpdateFrame(double time) : SG_Frame(time, Kind::kUpdate) {}

void SG_UpdateFrame::addUpdate(SG_Ref<SG_UpdateNode> command)
{
    // Null commands are dropped here, which lets `apply` dereference each entry untested.
    if (command)
        m_commands.push_back(std::move(command));
}

SG_UpdateNode* SG_UpdateFrame::nextUpdate()
{
    // Yields null while the cursor is unset and after the last command; otherwise it steps the
    // cursor past the command returned.
    return m_cursor && *m_cursor < m_commands.size() ? m_commands[(*m_cursor)++].get() : nullptr;
}

bool SG_UpdateFrame::apply(SG_Scene& scene)
{
    bool allSucceeded = true;
    for (const auto& command : m_commands) {
        // A route passes one value in a cascade. Each command is an event of its own, so that what is routed
        // from a field that several commands change, in one frame or in one unit, hears each of them and
        // ends with the value that the field holds.
        scene.nextCascade();
        // `&=` evaluates its right side even after a failure, so one failed command doesn't keep
        // the later ones from running.
        allSucceeded &= processUpdate(*command, scene);
    }
    return allSucceeded;
}

bool SG_UpdateFrame::processUpdate(SG_UpdateNode& command, SG_Scene& scene)
{
    // Tested before the dispatch, so that a command whose target was deleted fails as a whole and
    // changes nothing.
    if (command.hasLostTarget()) {
        OS_LOG_ERROR("processUpdate", "the target of %s %s has been deleted",
                     command.action().getValue().c_str(), command.what().getValue().c_str());
        return false;
    }
    // Lasts for one command, so it ends before the next one starts.
    const SG_DeferredFree deferred;
    switch (command.getAction()) {
    case Action::kDelete: return processDeletion(command, scene);
    case Action::kInsert: return processInsertion(command, scene);
    case Action::kReplace: return processReplacement(command, scene);
    case Action::kReplaceScene: return replaceScene(command, scene);
    }
    return true;
}

void SG_UpdateFrame::clear()
{
    // Frames chained after this one go too, not just its own commands.
    deleteFollowingFrames();
    m_commands.clear();
    m_cursor.reset();
    m_isSceneReplace = false;
}
