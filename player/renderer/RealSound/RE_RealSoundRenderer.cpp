/*
 * Hands out channels as raw pointers while its list keeps the owning references, and detaches each
 * channel before its reference goes, on deletion and on destruction alike; an unknown pointer is
 * ignored.
 */
#include "player/renderer/RealSound/RE_RealSoundRenderer.h"

#include <algorithm>

RE_RealSoundRenderer::~RE_RealSoundRenderer()
{
    for (const auto& channel : m_channels)
        channel->detach();
}

RE_SoundChannel* RE_RealSoundRenderer::createChannel(bool /*buffered*/)
{
    return m_channels.emplace_back(RE_RealSoundChannel::create(*this, m_hostStream)).get();
}

void RE_RealSoundRenderer::deleteChannel(RE_SoundChannel* channel)
{
    const auto found =
        std::ranges::find_if(m_channels, [channel](const auto& ref) { return ref.get() == channel; });
    if (found == m_channels.end())
        return;
    (*found)->detach();
    m_channels.erase(found);
}
