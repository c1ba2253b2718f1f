/*
 * Holds the beginning of a sound in a buffered channel and replays it when the startTime changes.
 * readFields() makes a source for the children, of which the first supplies the media. tick()
 * starts and stops those media by the time range, openChannel() makes the channel that they fill,
 * and update() replays, reloads or rebuilds as fields change.
 */
#include "player/presenter/sound/AV_AudioBuffer.h"

#include "general/os/OS_Debug.h"

namespace {

constexpr float kMaxLength = 10;

} // namespace

OS_Status AV_AudioBuffer::readFields()
{
    if (!find(m_lengthField, "length") || !takeLength())
        return kInternalError;
    m_lengthField->addObserver(*this);
    OS_TRY(AV_SoundSource::readFields());
    if (!observe(m_children, "children"))
        return missingField("children", "node AudioBuffer");
    return createSources();
}

OS_Status AV_AudioBuffer::destroy()
{
    // The channel's adapter reads from the first source's media, so it is let go before the
    // sources are.
    disconnect();
    m_sources.clear();
    return kOk;
}

bool AV_AudioBuffer::takeLength()
{
    const float length = m_lengthField->getValue();
    // A length of 10 passes; 0 and 10.5 do not. A refusal makes the set-up fail, but later it
    // leaves m_length as it was.
    if (length > 0 && length <= kMaxLength) {
        m_length = length;
        return true;
    }
    OS_LOG_WARNING(nullptr, "Audio buffering should be between 0 and %g seconds", kMaxLength);
    return false;
}

OS_Status AV_AudioBuffer::createSources()
{
    m_sources.clear();
    std::vector<AV_SoundSource*> made;
    for (SG_Node* node : m_children->getValues())
        made.push_back(m_sources.emplace_back(create<AV_SoundSource>(*this, node, getLayer())).get());

    // Only now, since a source sends an output as it starts, and that may change the children.
    for (AV_SoundSource* source : made) {
        if (source && !source->isRemoved() && source->initialise() != kOk) {
            OS_LOG_WARNING("sound", "An AudioBuffer holds nothing: one of its sources could not be set up");
            return kInternalError;
        }
    }
    return kOk;
}

AV_MediaContext* AV_AudioBuffer::getMediaContext() const
{
    // Null without children or where the first gave no source; the others are not tried.
    return !m_sources.empty() && m_sources.front() ? m_sources.front()->getMediaContext() : nullptr;
}

void AV_AudioBuffer::update(SG_Field* field)
{
    AV_SoundSource::update(field);
    if (getChannel() && (isStartTime(field) || isStopTime(field))) {
        // Either time ends what is playing; only a new startTime plays it again.
        std::ignore = getChannel()->stop();
        if (isStartTime(field))
            std::ignore = getChannel()->start(0);
    } else if (field == m_lengthField) {
        if (takeLength() && hasAdapter()) {
            disconnect();
            getMediaContext()->restart();
        }
    } else if (field == m_children) {
        std::ignore = createSources();
    }
}

/// A buffer whose stopTime is not after its startTime is active at once, so that it is loaded in time.
void AV_AudioBuffer::tick(double time)
{
    if (!isReady())
        return;
    const AV_TimeRange& range = getRange();
    // With startTime 5 and stopTime 8, a tick at 5 does not start the media yet, but the next one
    // after it does.
    if (!isActive() && (time > range.start || range.start >= range.stop) && !range.isPastStop(time)) {
        getMediaContext()->start();
        setActive(true);
    } else if (isActive() && range.isPastStop(time)) {
        getMediaContext()->stop();
        setActive(false);
    }
}

void AV_AudioBuffer::openChannel(RE_SoundRenderer& sound, double time)
{
    RE_SoundChannelHandle channel(sound.createChannel(true));
    if (!channel)
        return;
    // A child may have changed its media since the buffer became active.
    getMediaContext()->start();
    // A channel gets its length only here, so update() drops the old channel when the length
    // changes.
    std::ignore = channel->setBufferLength(m_length);
    connect(std::move(channel));
    std::ignore = getChannel()->start(time);
    applyPanAndVolume();
}
