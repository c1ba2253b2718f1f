/*
 * Keeps an object for each choice but starts, draws and offers events to the current one alone.
 * update merely notes the requested position; applyChoice makes it current at the next start or
 * first pass. What is then left to stop or start waits in m_toStop and m_toStart for prepare,
 * which has the renderer that leaving a branch needs.
 */
#include "player/presenter/grouping/AV_Switch.h"

#include "general/os/OS_Debug.h"
#include "player/presenter/AV_Scene.h"

OS_Status AV_Switch::init()
{
    follow(m_choice, "choice");
    follow(m_whichChoice, "whichChoice");
    return kOk;
}

void AV_Switch::update(SG_Field* field)
{
    if (field == m_whichChoice) {
        m_requested = m_whichChoice->getValue();
        if (m_requested != m_current)
            markChanged();
    } else if (field == m_choice) {
        changeChoices();
    } else {
        OS_LOG_WARNING("update", "A Switch ignores a change to its field %s", field->getName().c_str());
    }
}

/// Inserting or deleting a node moves those after it, and so may put another at the chosen position.
void AV_Switch::changeChoices()
{
    // Objects are compared, not positions. With choices A and B and B shown at 1, inserting X in
    // front puts A at 1: B is stopped here, and A is left for prepare to start.
    AV_Object* shown = getChild(m_current);
    syncChildren(m_choice->getValues());
    markChanged();
    AV_Object* branch = getChild(m_current);
    if (branch == shown)
        return;
    getScene().invalidate();
    if (!isStarted())
        return;
    if (branch && !branch->isStarted())
        m_toStart = m_current;
    if (shown && !shown->isRemoved())
        std::ignore = shown->stop();
}

void AV_Switch::applyChoice()
{
    if (m_requested == m_current)
        return;
    // A position past the end, such as 5 among 3 choices, shows nothing, just as a negative one
    // does.
    if (m_requested < 0 || m_requested >= getChildCount())
        m_requested = kNone;
    m_toStop = m_current;
    m_current = m_toStart = m_requested;
}

OS_Status AV_Switch::start(double time)
{
    if (isStarted())
        OS_LOG_WARNING("group", "A Switch is started again");
    applyChoice();
    setStarted(true);

    AV_Object* branch = getChild(m_current);
    if (!branch)
        return kOk;
    // Cleared because the branch is started below; prepare would otherwise start it a second time.
    if (m_toStart == m_current)
        m_toStart = kNone;
    else
        OS_LOG_WARNING("group", "branch to start (%d) is different from current (%d)", m_toStart, m_current);
    return branch->start(time);
}

OS_Status AV_Switch::stop()
{
    if (!isStarted())
        OS_LOG_WARNING("group", "A Switch is stopped again");
    setStarted(false);
    AV_Object* branch = getChild(m_current);
    return branch ? branch->stop() : kOk;
}

void AV_Switch::prepare(RE_Renderer& renderer, bool parentChanged)
{
    const bool changed = takeChanged();
    applyChoice();
    // Taken out as it is read, so that a branch is left just once, and before the new one starts.
    if (AV_Object* left = getChild(std::exchange(m_toStop, kNone)))
        leaveBranch(renderer, *left);

    AV_Object* branch = getChild(m_current);
    if (!branch)
        return;
    if (std::exchange(m_toStart, kNone) == m_current)
        std::ignore = branch->start(getScene().getTime());
    prepareChild(*branch, renderer, parentChanged || changed);
}

/// A last first pass has the place of the branch repainted; since it will not be drawn, it hides nothing.
void AV_Switch::leaveBranch(RE_Renderer& renderer, AV_Object& branch)
{
    RE_GraphicRenderer& graphics = graphicsOf(renderer);
    // Put back as it was, not simply switched on: this Switch may itself lie in a branch that
    // another one is leaving.
    const bool wasTracking = graphics.isOcclusionTracking();
    graphics.setOcclusionTracking(false);
    prepareChild(branch, renderer, true);
    graphics.setOcclusionTracking(wasTracking);
    if (!branch.isRemoved())
        std::ignore = branch.stop();
}

OS_Status AV_Switch::render(RE_Renderer& renderer, double time)
{
    if (AV_Object* branch = getChild(m_current))
        renderPart(*branch, renderer, time);
    return kOk;
}

OS_Status AV_Switch::processEvent(AV_Event& event)
{
    return isStarted() ? routeEvent(event) : kOk;
}

OS_Status AV_Switch::offerToChildren(AV_Event& event)
{
    AV_Object* branch = getChild(m_current);
    // Having no branch is no failure. A branch's own error code is not passed on, only
    // kInternalError.
    if (!branch || branch->processEvent(event) == kOk)
        return kOk;
    OS_LOG_WARNING("sensor", "An event goes no further: the chosen child of a Switch failed on it");
    return kInternalError;
}
