#include "player/presenter/behaviour/AV_Conditional.h"

#include "general/os/OS_Debug.h"
#include "general/scenegraph/commands/SG_Frame.h"
#include "general/util/UT_Text.h"
#include "player/presenter/AV_Scene.h"

/// One run of a buffer on this thread's stack. Commands can trigger Conditionals without any route, so
/// nothing else would stop a long chain of them from filling the stack, or a dozen that trigger each other
/// from running in every possible order.
class AV_Conditional::Execution {
public:
    explicit Execution(AV_Conditional& conditional) : m_conditional(conditional)
    {
        g_runs = g_depth++ == 0 ? 1 : g_runs + 1;
        m_conditional.m_executing = true;
    }
    Execution(const Execution&) = delete;
    Execution& operator=(const Execution&) = delete;
    ~Execution()
    {
        m_conditional.m_executing = false;
        --g_depth;
    }

    [[nodiscard]] bool isAllowed() const { return g_depth <= kMaxDepth && g_runs <= kMaxRuns; }

private:
    static constexpr int kMaxDepth = 64;
    static constexpr int64_t kMaxRuns = 10'000;
    static inline thread_local int g_depth = 0;
    static inline thread_local int64_t g_runs = 0; ///< Since the outermost one began.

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
    const bool active = field == m_activate ? m_activate->getValue() : !m_reverseActivate->getValue();
    if (active)
        execute();
    send(m_isActive, active);
}

void AV_Conditional::execute()
{
    const Execution execution(*this);
    if (!execution.isAllowed()) {
        OS_LOG_ERROR("error", "Too many Conditionals trigger each other: %s is not executed", getName());
        return;
    }
    ML_MediaObject* media = getMediaOwner().getMainMediaObject();
    SG_Scene* sceneGraph = getMediaOwner().getSceneGraph();
    UT_DecodedUnit unit;
    if (!m_buffer || !media || !sceneGraph
        || media->decodeBuffer(0, 0, UT_asBytes(m_buffer->getValue()), unit) != kOk)
        return;
    if (const std::unique_ptr<SG_Frame> frame{static_cast<SG_Frame*>(unit.data)}) {
        frame->apply(*sceneGraph);
        getScene().invalidate();
    }
}
