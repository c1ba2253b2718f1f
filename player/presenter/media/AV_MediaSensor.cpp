#include "player/presenter/media/AV_MediaSensor.h"

#include "player/presenter/AV_Scene.h"

OS_Status AV_MediaSensor::init()
{
    follow(m_url, "url");
    find(m_currentTime, "mediaCurrentTime");
    find(m_isActive, "isActive");
    find(m_duration, "mediaDuration");
    return kOk;
}

OS_Status AV_MediaSensor::destroy()
{
    m_contexts.clear();
    return kOk;
}

void AV_MediaSensor::update(SG_Field* /*field*/)
{
    m_contexts.clear();
    for (int index = 0; index < m_url->getCount(); ++index) {
        AV_ContextHandle context;
        if (getScene().createMediaObject(*m_url, index, context) == AV_MediaResult::kDone)
            m_contexts.push_back(std::move(context));
    }
}

OS_Status AV_MediaSensor::render(RE_Renderer& /*renderer*/, double /*time*/)
{
    // By index, since an output may be routed to a change of the URLs.
    // NOLINTNEXTLINE(modernize-loop-convert)
    for (size_t i = 0; i < m_contexts.size(); ++i) {
        if (m_contexts[i]->getStatus() == kOk)
            report(*m_contexts[i]);
    }
    return kOk;
}

void AV_MediaSensor::report(AV_MediaContext& context)
{
    // Everything is read before the first output, after which the context may be gone.
    const bool playing = context.getPlayStatus() == kOk;
    const double duration = context.getDuration();
    const double before = context.getLastMediaTime();
    const double now = playing ? context.getMediaTime() : before;

    if (std::exchange(m_active, playing) != playing) {
        send(m_isActive, playing);
        if (playing)
            send(m_duration, duration);
    }
    if (now != before)
        send(m_currentTime, now);
}
