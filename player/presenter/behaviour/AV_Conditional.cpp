/*
 * Runs a buffer of encoded scene commands when one of two activation fields notifies. update()
 * works out whether the event means active, execute() decodes the buffer and applies the resulting
 * frame, and isActive is sent afterwards. An Execution object marks the time in which the commands
 * run, so that notifications they cause here are ignored.
 */
#include "player/presenter/behaviour/AV_Conditional.h"

#include "general/scenegraph/commands/SG_Frame.h"
#include "general/util/UT_Text.h"
#include "player/presenter/AV_Scene.h"

/// One run of the buffer, which is charged to the scene's budget.
class AV_Conditional::Execution {
public:
    explicit Execution(AV_Conditional& conditional) : m_conditional(conditional)
    {
        m_conditional.m_executing = true;
        m_conditional.getScene().getCommandBudget().beginRun();
    }
    Execution(const Execution&) = delete;
    Execution& operator=(const Execution&) = delete;
    ~Execution()
    {
        m_conditional.getScene().getCommandBudget().endRun();
        m_conditional.m_executing = false;
    }

private:
    AV_Conditional& m_conditional;
};

OS_Status AV_Conditional::init()
{
    observe(m_activate, "activate");
    observe(m_reverseActivate, "reverseActivate");
    find(m_buffer, "buffer");
    find(m_isActive, "isActive");
    return kOk;
}

void AV_Conditional::update(SG_Field* field)
{
    if (m_executing)
        return;
    // reverseActivate counts inverted: false runs the buffer and sends isActive true, while true
    // just sends isActive false.
    const bool active = field == m_activate ? m_activate->getValue() : !m_reverseActivate->getValue();
    if (active)
        execute();
    send(m_isActive, active);
}

void AV_Conditional::execute()
{
    ML_MediaObject* media = getMediaOwner().getMainMediaObject();
    SG_Scene* sceneGraph = getMediaOwner().getSceneGraph();
    if (!m_buffer || !media || !sceneGraph || !getScene().getCommandBudget().allowsRun(getName()))
        return;

    // Made after allowsRun() has agreed. Its destructor ends the run on the early return below as
    // well.
    const Execution execution(*this);
    UT_DecodedUnit unit;
    if (media->decodeBuffer(0, 0, UT_asBytes(m_buffer->getValue()), unit) != kOk)
        return;
    // Takes ownership of the decoded frame, which is deleted once it has been applied.
    if (const std::unique_ptr<SG_Frame> frame{static_cast<SG_Frame*>(unit.data)}) {
        frame->apply(*sceneGraph);
        getScene().invalidate();
    }
}
