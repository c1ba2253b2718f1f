/*
 * Links a bindable node's fields to the stack of its manager. A set_bind event becomes setActive()
 * or setInactive(), and the manager answers through setBound(), which sends isBound.
 */
#include "player/presenter/bindable/AV_Bindable.h"

#include "player/presenter/AV_Scene.h"

AV_Bindable* AV_Bindable::of(const SG_Node& node)
{
    return dynamic_cast<AV_Bindable*>(static_cast<AV_Object*>(node.getPresenter()));
}

OS_Status AV_Bindable::init()
{
    const char* typeName = getNode()->getTypeName().c_str();
    if (!observe(m_setBind, "set_bind"))
        return missingField("set_bind", typeName);
    if (!find(m_isBound, "isBound"))
        return missingField("isBound", typeName);

    claimNode();
    m_manager = (getLayer() ? getLayer() : &getScene())->getBindableManager();
    // bind() may call setBound() at once, so m_isBound has to be found before this.
    if (m_manager)
        m_manager->bind(*this);
    return kOk;
}

OS_Status AV_Bindable::destroy()
{
    // The pointer is cleared first, so update() ignores a set_bind that arrives while the node
    // leaves, and a second destroy() does nothing.
    if (AV_BindableManager* manager = std::exchange(m_manager, nullptr))
        manager->unbind(*this);
    return kOk;
}

void AV_Bindable::update(SG_Field* field)
{
    if (field != m_setBind || !m_manager)
        return;
    if (m_setBind->getValue())
        m_manager->setActive(*this);
    else
        m_manager->setInactive(*this);
}

void AV_Bindable::setBound(bool bound)
{
    markChanged();
    send(m_isBound, bound);
}
