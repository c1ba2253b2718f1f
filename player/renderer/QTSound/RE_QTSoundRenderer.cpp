/*
 * Creates channels of two kinds, owns them up to a fixed count, and passes deleted ones to
 * m_endings, which close() lets play out.
 */
#include "player/renderer/QTSound/RE_QTSoundRenderer.h"

#include "general/os/OS_Debug.h"
#include "player/renderer/QTSound/RE_QTBufferedSoundChannel.h"
#include "player/renderer/QTSound/RE_QTStreamingSoundChannel.h"

namespace {

constexpr size_t kMaxChannels = 100;

} // namespace

RE_QTSoundRenderer::RE_QTSoundRenderer() : m_initialized(PL_initializeSoundManager() == PL_SMResult::kOk) {}

RE_QTSoundRenderer::~RE_QTSoundRenderer()
{
    // The channels hold devices of the Sound Manager, so they must go before it is terminated;
    // left to the member destructors, they would go after.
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
    // Tested before anything is built, so a refused request opens no device.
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
    m_endings.remove(m_channels, channel);
}
