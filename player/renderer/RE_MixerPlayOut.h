#pragma once

#include "platform/sound/PL_Mixer.h"
#include "player/renderer/RE_SoundChannel.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <tuple>
#include <vector>

/// The channels of a back-end over the mixer whose streams have ended while the device had the end of their
/// sound still to play. Deleting such a channel at once would cut that end, which a presentation that closes
/// as its sound ends would never be heard; the back-end keeps it here instead, and closing waits until the
/// device has played it. Host thread only.
template <typename Channel>
class RE_MixerPlayOut {
public:
    /// Takes the channel when it has the end of its stream still to play; answers whether it did.
    bool keep(std::unique_ptr<Channel>& channel)
    {
        dropPlayedOut();
        if (!channel || !(channel->secondsToEnd() > 0))
            return false;
        m_endings.push_back(std::move(channel));
        return true;
    }

    /// Takes a channel that is deleted out of the back-end's `channels`: one whose stream and node are going
    /// reads nothing more, and is kept while the device has what it holds still to play.
    void remove(std::vector<std::unique_ptr<RE_SoundChannel>>& channels, RE_SoundChannel* channel)
    {
        const auto found =
            std::ranges::find_if(channels, [channel](const auto& owned) { return owned.get() == channel; });
        if (found == channels.end())
            return;
        if (auto* streaming = dynamic_cast<Channel*>(channel)) {
            std::unique_ptr<Channel> owned(streaming);
            std::ignore = found->release();
            if (!keep(owned))
                owned.reset();
        }
        channels.erase(found);
    }

    void clear() { m_endings.clear(); }

    /// Lets go of the channels that have played their end.
    void dropPlayedOut()
    {
        std::erase_if(m_endings, [](const auto& channel) { return !(channel->secondsToEnd() > 0); });
    }

    /// Waits until the device has played the end of every channel kept, judged by its requests and not by
    /// the clock, which runs on while a busy machine keeps the device waiting; gives up on a device that has
    /// not asked for a second, or that is this much later than the sound would last. Then lets them all go.
    void playOut()
    {
        if (m_endings.empty())
            return;
        constexpr std::chrono::milliseconds kStalledDevice{1000};
        constexpr double kLatestPlayOut = 5;
        PL_Mixer& mixer = PL_Mixer::get();
        double sounding = 0;
        for (const auto& channel : m_endings)
            sounding = std::max(sounding, channel->secondsToEnd());
        const auto giveUp =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(sounding + kLatestPlayOut);
        // A device that plays one buffer while it is given the next has played the end when it has asked
        // for the buffers after it.
        constexpr int kRequestsAfterTheEnd = 3;
        int after = 0;
        for (uint64_t seen = mixer.renders(); after < kRequestsAfterTheEnd; seen = mixer.renders()) {
            if (m_endings.empty())
                ++after;
            if (!mixer.waitForRender(seen, kStalledDevice) || std::chrono::steady_clock::now() > giveUp)
                break;
            dropPlayedOut();
        }
        m_endings.clear();
    }

private:
    std::vector<std::unique_ptr<Channel>> m_endings;
};
