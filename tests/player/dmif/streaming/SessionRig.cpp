/*
 * Drives one session from a test: opening makes a request, the session reports through record(),
 * and answer() hands the recorded results out once each, in order. The mutex guards the answers
 * and the count of those taken, so a report may come from another thread. The free functions read
 * a channel's port, collect its units and compare them with a clip's samples.
 */
#include "tests/player/dmif/streaming/SessionRig.h"

#include "general/os/OS_Text.h"

#include <stdexcept>

void SessionRig::open(DL_Source source)
{
    auto manualClock = std::make_unique<ManualSessionClock>();
    // The session takes the clock over in the next step, so the test's pointer has to be taken
    // before the move.
    clock = manualClock.get();
    open(std::make_unique<DL_NetworkSession>(std::move(source), std::move(manualClock)));
}

OS_Status SessionRig::openSDP(std::string_view text)
{
    m_text.assign(text.begin(), text.end());
    open({"name", hostDataOf(m_text)});
    return result();
}

void SessionRig::open(std::unique_ptr<DL_Session> session)
{
    m_session = std::move(session);
    initAgain();
}

void SessionRig::record(const Answer& answer)
{
    const std::scoped_lock lock(m_mutex);
    AnswerLog::record(answer);
}

bool SessionRig::hasAnswer()
{
    const std::scoped_lock lock(m_mutex);
    return m_taken < answers.size();
}

AnswerLog::Answer SessionRig::answer()
{
    // The wait runs without the lock, which hasAnswer() takes for each look; held throughout, it
    // would keep record() from adding the answer.
    if (!waitUntil([this] { return hasAnswer(); }))
        throw std::runtime_error("no answer\n" + log.text());
    const std::scoped_lock lock(m_mutex);
    return answers[m_taken++];
}

DL_Channel& SessionRig::channel(uint32_t esId)
{
    DL_Channel* found = m_session->getChannel(esId);
    if (!found)
        throw std::runtime_error("no such channel");
    return *found;
}

DL_ChannelSetup continuousStream(float bufferTime, uint32_t maxBitrate)
{
    return {.maxBitrate = maxBitrate, .bufferTime = bufferTime, .maxJitter = 5.0f, .margin = 0.01f};
}

uint32_t localPortOf(const DL_Channel& channel)
{
    const std::string name = channel.getName(); // "lcl=ADDRESS:PORT-PORT,..."
    // A name with "lcl=HOST:5000-5001" leaves "5000-5001", whose leading number is the port.
    return static_cast<uint32_t>(OS_parseInteger(name.substr(name.find(':') + 1)));
}

std::vector<Unit> awaitUnits(DL_Channel& channel, size_t count)
{
    std::vector<Unit> units;
    const auto hasMore = [&] {
        const std::vector<Unit> more = pullUnits(channel, count - units.size());
        units.insert(units.end(), more.begin(), more.end());
        return !more.empty();
    };
    // Each arrival starts a new wait of 20 s. When one runs out, the caller gets fewer units than
    // it asked for.
    while (units.size() < count && waitUntil(hasMore, std::chrono::seconds(20))) {
    }
    return units;
}

testing::AssertionResult areSamples(const std::vector<Unit>& units,
                                    const std::vector<StreamClip::Sample>& samples, int64_t duration)
{
    if (units.size() != samples.size() - 1)
        return testing::AssertionFailure() << units.size() << " units for " << samples.size() << " samples";
    for (size_t i = 0; i < units.size(); ++i) {
        // With a duration of 40, unit 3 must carry 120 as both of its times.
        const int64_t time = static_cast<int64_t>(i) * duration;
        if (units[i] != Unit{time, time, samples[i].isKey, samples[i].bytes})
            return testing::AssertionFailure() << "unit " << i << " differs; its time is " << units[i].cts;
    }
    return testing::AssertionSuccess();
}
