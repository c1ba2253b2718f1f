/*
 * Plays a node's sound through one channel, driven by render(). While the source is active,
 * audible and has open media, render() asks the subclass's openChannel() for an adapter and a
 * channel, then updates the channel in the same pass. Volume and pan are kept here, so they can be
 * set before there is a channel.
 */
#include "player/presenter/sound/AV_SoundSource.h"

OS_Status AV_SoundSource::init()
{
    return claimNode() ? readFields() : kOk;
}

OS_Status AV_SoundSource::readFields()
{
    follow(m_startTime, "startTime");
    follow(m_stopTime, "stopTime");
    observe(m_loop, "loop");
    find(m_isActive, "isActive");
    return kOk;
}

void AV_SoundSource::update(SG_Field* field)
{
    if (field == m_startTime)
        m_range.start = m_startTime->getValue();
    else if (field == m_stopTime)
        m_range.stop = m_stopTime->getValue();
    else if (field == m_loop && m_adapter)
        m_adapter->setLoop(m_loop->getValue());
}

void AV_SoundSource::setVolume(float volume)
{
    m_volume = volume;
    // A source without a channel hands the volume to the node's primary object, which is the one
    // that plays; the test against this stops the primary from calling itself.
    if (m_channel)
        std::ignore = m_channel->setVolume(volume);
    else if (auto* primary = getPrimary<AV_SoundSource>(); primary && primary != this)
        primary->setVolume(volume);
}

void AV_SoundSource::setPan(float pan)
{
    m_pan = pan;
    if (m_channel)
        std::ignore = m_channel->setPan(pan);
    else if (auto* primary = getPrimary<AV_SoundSource>(); primary && primary != this)
        primary->setPan(pan);
}

void AV_SoundSource::setActive(bool active)
{
    m_active = active;
    send(m_isActive, active);
}

OS_Status AV_SoundSource::render(RE_Renderer& renderer, double time)
{
    // An object that takes over from a removed primary has not read its fields yet, since init()
    // does that only for the primary.
    if (claimNode())
        std::ignore = readFields();
    if (!isPrimary())
        return kOk;
    tick(time);

    RE_SoundRenderer* sound = renderer.getSoundRenderer();
    const bool playing = m_active && isReady();
    if (playing && m_audible && sound && !m_adapter)
        openChannel(*sound, time);
    if (m_channel && (playing || playsOnWhenInactive()))
        std::ignore = m_channel->update(time);
    return kOk;
}

void AV_SoundSource::connect(RE_SoundChannelHandle channel)
{
    m_adapter = std::make_unique<AV_AudioStreamAdapter>(*getMediaContext());
    m_adapter->setLoop(m_loop && m_loop->getValue());
    m_adapter->setStop(m_mediaStop);
    m_channel = std::move(channel);
    if (m_channel)
        std::ignore = m_channel->open(*m_adapter);
}

void AV_SoundSource::applyPanAndVolume()
{
    std::ignore = m_channel->setPan(m_pan);
    std::ignore = m_channel->setVolume(m_volume);
}

void AV_SoundSource::setMediaStop(std::optional<double> mediaTime)
{
    m_mediaStop = mediaTime;
    if (m_adapter)
        m_adapter->setStop(mediaTime);
}

void AV_SoundSource::disconnect()
{
    // The channel goes first, since it was opened on the adapter and holds on to it.
    m_channel.reset();
    m_adapter.reset();
    if (auto* buffer = getParentAs<AV_SoundSource>())
        buffer->disconnect();
}
