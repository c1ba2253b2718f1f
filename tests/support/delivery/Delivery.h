#pragma once

#include "player/dmif/DL_SerializedSession.h"
#include "player/dmif/DL_Source.h"
#include "player/media/od/OD_ODSet.h"
#include "tests/support/Files.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

/// Keeps every answer of a session.
class AnswerLog : public DL_SessionListener {
public:
    struct Answer {
        std::string request; ///< "init", "open", "setup", "close", "play", "pause" or "deinit".
        OS_Status result = kOk;
        DL_Channel* channel = nullptr;
        double start = 0.0;
        double end = 0.0;
        std::thread::id thread = std::this_thread::get_id();
    };

    void onInitDone(OS_Status result, std::span<const uint8_t> bytes) override;
    void onChannelOpened(OS_Status result, DL_Channel& channel) override
    {
        record({"open", result, &channel});
    }
    void onChannelSetup(OS_Status result, DL_Channel& channel) override
    {
        record({"setup", result, &channel});
    }
    void onChannelClosed(OS_Status result, DL_Channel& channel) override
    {
        record({"close", result, &channel});
    }
    void onPlayDone(OS_Status result, double start, double end) override;
    void onPauseDone(OS_Status result) override { record({"pause", result}); }
    void onDeinitDone(OS_Status result) override { record({"deinit", result}); }

    /// The requests answered so far, separated by blanks.
    [[nodiscard]] std::string requests() const;

    std::vector<Answer> answers;
    Bytes iod;

protected:
    virtual void record(const Answer& answer) { answers.push_back(answer); }
};

/// A presentation opened as the media layer opens one: a clone of a prototype, behind the serialising
/// wrapper. Each request waits for its answer.
class Presentation {
public:
    /// Both throw when the factory refuses.
    explicit Presentation(const std::string& url, const UT_Properties* properties = nullptr);
    /// The bytes must outlive the presentation.
    Presentation(const std::string& name, const Bytes& data);
    explicit Presentation(const DL_Session& prototype, const UT_Properties* properties = nullptr);
    ~Presentation();

    [[nodiscard]] OS_Status initStatus() const { return m_log.answers.front().result; }
    [[nodiscard]] const Bytes& iodBytes() const { return m_log.iod; }
    /// Throws when the bytes do not decode.
    [[nodiscard]] OD_ObjectDescriptor iod() const;
    [[nodiscard]] std::vector<uint32_t> channelIDs();

    /// Throws when there is no such channel, or its set-up fails.
    DL_Channel& attach(uint32_t esId, const DL_ChannelSetup& setup = {});
    OS_Status detach(DL_Channel& channel);
    AnswerLog::Answer play(double start, double end = -1.0);
    OS_Status pause();

    DL_Session* operator->() { return &m_session; }
    DL_Session& operator*() { return m_session; }

private:
    AnswerLog::Answer await();

    AnswerLog m_log;
    size_t m_requestCount = 0;
    std::unique_ptr<DL_Session> m_working;
    DL_SerializedSession m_session;
};

/// The host's side of a block of data; the bytes must outlive it.
[[nodiscard]] DL_HostData hostDataOf(const Bytes& bytes);

struct Unit {
    int64_t dts = 0;
    int64_t cts = 0;
    bool isRandomAccessPoint = false;
    Bytes bytes;

    bool operator==(const Unit&) const = default;
};

/// Takes access units until the channel gives none, or until there are `limit`.
std::vector<Unit> pullUnits(DL_Channel& channel, size_t limit = SIZE_MAX);

/// Decodes an access unit of an object-descriptor stream and executes it; throws when it does not decode.
void applyODUnit(const Bytes& unit, OD_ODSet& set);

/// An MMF file of MPEG-4 video.
[[nodiscard]] Bytes makeMMF(uint32_t timeScale, const Bytes& decoderSpecificInfo,
                            const std::vector<Unit>& units, uint32_t versionId = 0);
/// An MMF file of AAC, given its AudioSpecificConfig.
[[nodiscard]] Bytes makeAACMMF(uint32_t timeScale, const Bytes& audioSpecificConfig,
                               const std::vector<Unit>& units);
/// An MMF file of an MPEG-J stream, timed in milliseconds.
[[nodiscard]] Bytes makeMPEGJMMF(const std::vector<Unit>& units);
/// An MMF file of BIFS, timed in milliseconds.
[[nodiscard]] Bytes makeSceneMMF(uint8_t objectType, const Bytes& configuration,
                                 const std::vector<Unit>& units);
