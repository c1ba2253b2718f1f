#pragma once

// Back-ends and a shell that do nothing but remember what a scene asked of them.

#include "general/util/UT_Text.h"
#include "player/presenter/CL_Shell.h"
#include "player/renderer/RE_AudioStream.h"
#include "player/renderer/RE_SoundRenderer.h"
#include "tests/support/renderer/MemoryRenderer.h"

#include <functional>
#include <list>
#include <string>
#include <utility>
#include <vector>

class TestDisplay final : public MemoryRenderer {
public:
    using MemoryRenderer::MemoryRenderer;

    void setCursor(bool hand) override { showsHand = hand; }
    std::optional<RE_ScreenFormat> hasDirectScreenAccess() override { return screenFormat; }
    int getScreenPitch() const override { return 4 * getWidth(); }

    std::span<uint8_t> lockScreenPixels() override
    {
        screen = Picture(getWidth(), getHeight());
        return {reinterpret_cast<uint8_t*>(screen.pixels.data()), 4 * screen.pixels.size()};
    }

    bool showsHand = false;
    std::optional<RE_ScreenFormat> screenFormat; ///< Set it to grant direct access.
    Picture screen;
};

/// Reads one block of its stream at each update.
class TestChannel final : public RE_SoundChannel {
public:
    TestChannel(RE_SoundRenderer& owner, bool buffered) : RE_SoundChannel(owner), buffered(buffered) {}

    OS_Status open(RE_AudioStream& opened) override
    {
        stream = &opened;
        return stream->getFormat(format);
    }

    /// One block, or with `readAhead` as many as reach that far past the stream's time, as a channel that
    /// queues sound for its device reads.
    OS_Status update(double time) override
    {
        do {
            std::vector<int16_t> block(format.blockBytes() / 2);
            double timeStamp = 0;
            if (stream->read({reinterpret_cast<uint8_t*>(block.data()), format.blockBytes()}, time, timeStamp)
                != kOk)
                break;
            samples.insert(samples.end(), block.begin(), block.end());
            reads.emplace_back(time, timeStamp);
            readUntil = timeStamp + format.blockDuration();
        } while (readAhead > 0 && readUntil < stream->getTime() + readAhead);
        return kOk;
    }

    OS_Status start(double) override { return store(playing, true); }
    OS_Status stop() override { return store(playing, false); }
    OS_Status setPan(float value) override { return store(pan, value); }
    OS_Status setVolume(float value) override { return store(volume, value); }
    OS_Status setBufferLength(float value) override { return store(length, value); }

    bool buffered;
    RE_AudioStream* stream = nullptr;
    RE_AudioFormat format;
    std::vector<int16_t> samples;
    double readAhead = 0;
    std::vector<std::pair<double, double>>
        reads; ///< The time of each update that read a block, and its stamp.
    double readUntil = 0;
    bool playing = false;
    float pan = -1;
    float volume = -1;
    float length = 0;

private:
    template <typename T>
    static OS_Status store(T& member, T value)
    {
        member = value;
        return kOk;
    }
};

class TestSound final : public RE_SoundRenderer {
public:
    OS_Status init() override { return kOk; }
    OS_Status close() override { return kOk; }
    void setVolume(float) override {}
    RE_SoundChannel* createChannel(bool buffered) override { return &channels.emplace_back(*this, buffered); }

    void deleteChannel(RE_SoundChannel* channel) override
    {
        channels.remove_if([channel](const TestChannel& entry) { return &entry == channel; });
    }

    std::list<TestChannel> channels;
};

/// Keeps each call as "open URL [TARGET]", "description TEXT" or "title TEXT".
class TestShell final : public CL_Shell {
public:
    void openURL(const char* url, const char* target) override
    {
        calls.push_back(UT_format("open %s [%s]", url, target ? target : "null"));
    }
    void reserved(void*, void*) override {}
    void setDescription(const char* text) override { calls.push_back(UT_format("description %s", text)); }
    void setTitle(const char* text) override
    {
        calls.push_back(UT_format("title %s", text));
        if (onTitle)
            onTitle();
    }

    std::vector<std::string> calls;
    /// What the host does besides, as a host that waits for its window.
    std::function<void()> onTitle;
};
