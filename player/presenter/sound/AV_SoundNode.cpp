/*
 * Owns the sound source that the node's source field names, and keeps its volume and pan up to
 * date. A change of that field makes a new source, and the volume is the intensity times that of
 * the last volume event. While the sound is spatialized, render() passes a changed pan on before
 * it renders the source.
 */
#include "player/presenter/sound/AV_SoundNode.h"

#include "general/os/OS_Debug.h"

OS_Status AV_SoundNode::init()
{
    observe(m_intensity, "intensity");
    follow(m_sourceField, "source");
    if (SG_SFBool* spatialize = nullptr; find(spatialize, "spatialize"))
        m_spatialize = spatialize->getValue();
    return kOk;
}

OS_Status AV_SoundNode::destroy()
{
    m_source.reset();
    return kOk;
}

void AV_SoundNode::update(SG_Field* field)
{
    if (field == m_intensity)
        applyVolume();
    else if (field == m_sourceField)
        createSource(m_sourceField->getValue());
}

void AV_SoundNode::createSource(SG_Node* node)
{
    m_source.reset();
    // A new source starts with its own default pan, so the old one is forgotten to make the next
    // render() set it again.
    m_pan.reset();
    m_source = create<AV_SoundSource>(*this, node, getLayer());
    if (!m_source)
        return;
    m_source->setAudible();
    if (m_source->initialise() == kOk)
        applyVolume();
    else
        OS_LOG_WARNING("sound", "A Sound plays nothing: its source could not be set up");
}

void AV_SoundNode::applyVolume()
{
    if (m_source && m_intensity)
        m_source->setVolume(m_volume * m_intensity->getValue());
}

OS_Status AV_SoundNode::render(RE_Renderer& renderer, double time)
{
    if (!m_source)
        return kOk;
    if (m_spatialize) {
        const float pan = computePan(graphicsOf(renderer));
        if (std::exchange(m_pan, pan) != pan)
            m_source->setPan(pan);
    }
    return m_source->render(renderer, time);
}

OS_Status AV_SoundNode::processEvent(AV_Event& event)
{
    if (event.getType() == AV_Event::Type::kVolume) {
        // Kept for sources made later, which createSource() brings to this volume.
        m_volume = event.getVolume();
        applyVolume();
    }
    return m_source ? m_source->processEvent(event) : kOk;
}
