#include "player/renderer/QTSound/RE_QTSoundRenderer.h"

#include "general/os/OS_Debug.h"
#include "player/renderer/QTSound/RE_QTBufferedSoundChannel.h"
#include "player/renderer/QTSound/RE_QTStreamingSoundChannel.h"

#include <algorithm>
#include <tuple>

namespace {

constexpr size_t kMaxChannels = 100;

} // namespace

RE_QTSoundRenderer::RE_QTSoundRenderer() : m_initialized(PL_initializeSoundManager() == PL_SMResult::kOk) {}

RE_QTSoundRenderer::~RE_QTSoundRenderer()
{
    m_channels.clear();
    m_endings.clear();
    if (m_initialized)
        PL_terminateSoundManager();
}

OS_Status RE_QTSoundRenderer::close()
{
    m_endings.playOut();
    return kOk;
}

RE_SoundChannel* RE_QTSoundRenderer::createChannel(bool buffered)
{
    m_endings.dropPlayedOut();
    if (m_channels.size() == kMaxChannels) {
        OS_LOG_WARNING("qtsound", "createSoundChannel impossible : no more space available");
        return nullptr;
    }
    if (buffered)
        return m_channels.emplace_back(std::make_unique<RE_QTBufferedSoundChannel>(*this)).get();
    return m_channels.emplace_back(std::make_unique<RE_QTStreamingSoundChannel>(*this)).get();
}

void RE_QTSoundRenderer::deleteChannel(RE_SoundChannel* channel)
{
    const auto found =
        std::ranges::find_if(m_channels, [channel](const auto& owned) { return owned.get() == channel; });
    if (found == m_channels.end())
        return;
    // Its stream and its node are going: it reads nothing more, and only plays what it has queued.
    if (auto* streaming = dynamic_cast<RE_QTStreamingSoundChannel*>(channel)) {
        std::unique_ptr<RE_QTStreamingSoundChannel> owned(streaming);
        std::ignore = found->release();
        if (!m_endings.keep(owned))
            owned.reset();
    }
    m_channels.erase(found);
}
