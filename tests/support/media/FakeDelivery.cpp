/*
 * Plays the delivery side of a presentation from a script, without a network. A session logs its
 * requests in the script, queues the listener's callback for each as an answer, and gives the
 * oldest answer at once unless answers are held back. Sessions share the script's channels, which
 * hand out packets built from a list of units, one on loan at a time. The functions at the end
 * turn short stream descriptions into encoded object descriptors.
 */
#include "tests/support/media/FakeDelivery.h"

#include "general/util/UT_Text.h"
#include "player/dmif/local/DL_DescriptorWriter.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

class FakeSession final : public DL_Session {
public:
    explicit FakeSession(FakeDelivery& script) : m_script(script) {}

    void init(DL_SessionListener& listener, const UT_Properties*) override
    {
        // Every later answer goes to this listener, so init has to be the first request.
        m_listener = &listener;
        request("init", [this] { m_listener->onInitDone(m_script.initResult, m_script.iod); });
    }

    void openChannel(DL_Channel& channel) override
    {
        request(UT_format("open %u", channel.getESID()),
                [&, this] { m_listener->onChannelOpened(kOk, channel); });
    }

    void setupChannel(DL_Channel& channel, const DL_ChannelSetup& setup) override
    {
        auto& fake = static_cast<FakeChannel&>(channel);
        // The channel changes at once, even if the answer is held back. One whose scripted setup
        // fails is listed too, but stays unattached.
        fake.setup = setup;
        fake.attached = fake.setupResult == kOk;
        fake.next = 0;
        m_channels.push_back(&fake);
        request(UT_format("setup %u", channel.getESID()),
                [&, this] { m_listener->onChannelSetup(fake.setupResult, fake); });
    }

    void closeChannel(DL_Channel& channel) override
    {
        static_cast<FakeChannel&>(channel).attached = false;
        // Removes all entries of the channel, so that one set up twice is not rewound by a later
        // play.
        std::erase(m_channels, &channel);
        request(UT_format("close %u", channel.getESID()),
                [&, this] { m_listener->onChannelClosed(kOk, channel); });
    }

    void play(double start, double end, bool reposition) override
    {
        // Only channels that are set up start again from their first unit. Without a reposition,
        // each goes on from where it stands.
        if (reposition)
            std::ranges::for_each(m_channels, [](FakeChannel* channel) { channel->next = 0; });
        // The times are copied into the answer, because a held answer runs after this call has
        // returned.
        request(reposition ? UT_format("preroll %g", start) : UT_format("play %g to %g", start, end),
                [=, this] { m_listener->onPlayDone(m_script.playResult, start, end); });
    }

    void pause() override
    {
        request("pause", [this] { m_listener->onPauseDone(kOk); });
    }

    void deinit() override
    {
        request("deinit", [this] { m_listener->onDeinitDone(kOk); });
    }

    void onReposition() override { note("reposition"); }

    DL_Channel* getChannel(uint32_t esId) override
    {
        const auto found = m_script.channels.find(esId);
        return found == m_script.channels.end() ? nullptr : &found->second;
    }

    DL_Channel* getChannelAt(size_t index) override
    {
        // The map is sorted, so the index counts in ascending order of ES ID.
        auto& channels = m_script.channels;
        return index < channels.size() ? &std::next(channels.begin(), static_cast<ptrdiff_t>(index))->second
                                       : nullptr;
    }

    bool isFrozen(double* freezeTime) override
    {
        if (m_script.frozenAt && freezeTime)
            *freezeTime = *m_script.frozenAt;
        return m_script.frozenAt.has_value();
    }

    double getDuration() const override { return -1.0; }
    const std::string& getURL() const override { return m_url; }
    bool isLocal() const override { return m_script.isLocal; }
    double getBufferTime() const override { return m_script.bufferTime; }
    bool isPrebuffered() override { return m_script.isPrebuffered; }
    bool needsAllChannels() override { return m_script.needsAllChannels; }
    std::unique_ptr<DL_Session> clone() const override { return m_script.prototype(); }

private:
    void note(const std::string& text)
    {
        m_script.requests += (m_script.requests.empty() ? "" : "; ") + text;
    }

    void request(const std::string& text, std::function<void()> answer)
    {
        note(text);
        // The answer is queued before any is given. If earlier ones are still held when
        // holdAnswers is cleared, this request releases the oldest of them and not its own.
        m_script.answers.push_back(std::move(answer));
        if (!m_script.holdAnswers)
            m_script.answer();
    }

    FakeDelivery& m_script;
    DL_SessionListener* m_listener = nullptr;
    std::vector<FakeChannel*> m_channels;
    std::string m_url = "http://example.invalid/fake";
};

OD_ObjectDescriptor describe(uint16_t id, const std::vector<FakeStream>& streams)
{
    OD_ObjectDescriptor od;
    od.objectDescriptorID = id;
    for (const FakeStream& stream : streams)
        od.addESD(stream.toRecord());
    return od;
}

Bytes encode(const std::vector<OD_ObjectDescriptor>& descriptors)
{
    DL_DescriptorWriter out;
    for (const OD_ObjectDescriptor& od : descriptors) {
        if (out.writeObjectDescriptor(od) != kOk)
            throw std::logic_error("the URL is too long");
    }
    return {out.getBytes().begin(), out.getBytes().end()};
}

Bytes encodeUpdate(const std::vector<OD_ObjectDescriptor>& descriptors)
{
    DL_DescriptorWriter out;
    out.writeElement(OD_CommandTag::kODUpdate, 2, encode(descriptors));
    return {out.getBytes().begin(), out.getBytes().end()};
}

} // namespace

OS_Status FakeChannel::nextAccessUnit(DL_Packet*& unit)
{
    // Every unit is built in the same m_packet, so a second loan would overwrite the first while
    // it is in use.
    if (onLoan != 0)
        throw std::logic_error("a unit was asked for before the last one was given back");
    if (next == units.size())
        return afterLastUnit;
    const FakeUnit& fake = units[next++];
    m_packet =
        DL_Packet::wholeUnit(fake.bytes, fake.time, fake.time, getTimeScale(), fake.isRandomAccessPoint);
    if (fake.adjust)
        fake.adjust(m_packet);
    ++onLoan;
    unit = &m_packet;
    return kOk;
}

OS_Status FakeChannel::skipToRandomAccessPoint(int64_t time, int64_t& newTime)
{
    // Looks forward only, and keeps the last random access point that is not later than the time.
    // With units at 0, 40, 80 and 120, points at 0 and 80, and next at 1, a time of 100 sets next
    // to 2 and newTime to 80. If there is none, next stays and newTime is -1.
    newTime = -1;
    for (size_t index = next; index < units.size() && units[index].time <= time; ++index) {
        if (units[index].isRandomAccessPoint) {
            next = index;
            newTime = units[index].time;
        }
    }
    return kOk;
}

std::unique_ptr<DL_Session> FakeDelivery::prototype()
{
    return std::make_unique<FakeSession>(*this);
}

FakeChannel& FakeDelivery::addChannel(uint32_t esId, std::vector<FakeUnit> units)
{
    // An ID that exists keeps its channel object and its scripted results, and gets new units.
    // References to channels stay valid as others are added, and setupChannel rewinds and attaches
    // them.
    FakeChannel& channel = channels.try_emplace(esId, esId).first->second;
    channel.units = std::move(units);
    channel.attached = false;
    return channel;
}

std::string FakeDelivery::takeRequests()
{
    return std::exchange(requests, {});
}

void FakeDelivery::answer()
{
    // The answer leaves the queue before it runs, because the listener may make its next request
    // from inside the callback, and that one must find its own answer in front. An empty queue
    // throws std::out_of_range.
    const std::function<void()> oldest = std::move(answers.at(0));
    answers.pop_front();
    oldest();
}

OD_ESDescriptor FakeStream::toRecord() const
{
    OD_ESDescriptor esd;
    esd.ES_ID = id;
    if (clock != 0)
        esd.OCR_ES_Id = clock;
    if (base != 0)
        esd.dependsOn_ES_ID = base;
    esd.decoderConfig = {.objectTypeIndication = objectType, .streamType = type, .decoderSpecificInfo = info};
    return esd;
}

Bytes encodeIOD(const std::vector<FakeStream>& streams)
{
    return encode({describe(1, streams)});
}

Bytes encodeODUpdate(const std::map<uint16_t, std::vector<FakeStream>>& descriptors)
{
    std::vector<OD_ObjectDescriptor> records;
    for (const auto& [id, streams] : descriptors)
        records.push_back(describe(id, streams));
    return encodeUpdate(records);
}

Bytes encodeODUpdate(uint16_t id, std::string_view url)
{
    OD_ObjectDescriptor od = describe(id, {});
    od.setURL(std::string(url));
    return encodeUpdate({od});
}
