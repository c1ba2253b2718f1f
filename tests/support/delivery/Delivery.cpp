/*
 * Drives a delivery session from a test and builds MMF files in memory for it to read. A
 * Presentation clones a prototype session, sends its requests through the serialising wrapper, and
 * after each one pumps events until AnswerLog has recorded the answer. Helpers collect access
 * units from a channel and execute object-descriptor units. Most failures of set-up or parsing
 * become exceptions through `require`, while the results of playing, pausing and detaching go back
 * to the caller.
 */
#include "tests/support/delivery/Delivery.h"

#include "general/util/UT_BitReader.h"
#include "general/util/UT_Text.h"
#include "player/dmif/DL_SessionFactory.h"
#include "player/dmif/local/DL_DescriptorWriter.h"
#include "player/media/od/OD_ODDecoder.h"
#include "tests/support/Process.h"

#include <algorithm>
#include <stdexcept>

namespace {

void require(OS_Status status, const char* what)
{
    if (status != kOk)
        throw std::runtime_error(UT_format("%s: status 0x%X", what, status));
}

std::unique_ptr<DL_Session> prototypeFor(const std::string& url)
{
    std::unique_ptr<DL_Session> session;
    require(DL_CreateSessionForURL(url, session), url.c_str());
    return session;
}

std::unique_ptr<DL_Session> prototypeFor(const std::string& name, const Bytes& data)
{
    std::unique_ptr<DL_Session> session;
    require(DL_CreateSessionForData(name, hostDataOf(data), session), name.c_str());
    return session;
}

} // namespace

void AnswerLog::onInitDone(OS_Status result, std::span<const uint8_t> bytes)
{
    // The bytes are copied before the answer is recorded, so whoever sees the answer also finds
    // them.
    iod.assign(bytes.begin(), bytes.end());
    record({"init", result});
}

void AnswerLog::onPlayDone(OS_Status result, double start, double end)
{
    record({"play", result, nullptr, start, end});
}

std::string AnswerLog::requests() const
{
    std::string text;
    for (const Answer& answer : answers)
        text += (text.empty() ? "" : " ") + answer.request;
    return text;
}

// The temporary prototype lives until the delegated constructor has returned, by which time the
// clone has been made and initialised.
Presentation::Presentation(const std::string& url, const UT_Properties* properties)
    : Presentation(*prototypeFor(url), properties)
{}

Presentation::Presentation(const std::string& name, const Bytes& data)
    : Presentation(*prototypeFor(name, data))
{}

// The wrapper refers to m_working, which is declared before it and so exists first. The log is
// declared before both and outlives them as their listener.
Presentation::Presentation(const DL_Session& prototype, const UT_Properties* properties)
    : m_working(prototype.clone()), m_session(*m_working)
{
    m_session.init(m_log, properties);
    await();
}

Presentation::~Presentation()
{
    // The first answer is the one to `init`. A session that failed there is not deinitialised.
    if (initStatus() != kOk)
        return;
    m_session.deinit();
    await();
}

// Expects one answer for each request: after `init` and one `play` it waits until the log holds
// two. A request made directly on the session, without a wait here, would leave an extra answer
// that ends the next wait too early.
AnswerLog::Answer Presentation::await()
{
    ++m_requestCount;
    const bool isAnswered = waitUntil([this] {
        // Answers are delivered from here, so the wait must keep calling it.
        m_session.processEvents();
        return m_log.answers.size() >= m_requestCount;
    });
    require(isAnswered ? kOk : kTimedOut, "request");
    return m_log.answers.back();
}

OD_ObjectDescriptor Presentation::iod() const
{
    OD_ObjectDescriptor od;
    require(OD_ODDecoder::parseObjectDescriptor(m_log.iod, od), "initial object descriptor");
    return od;
}

std::vector<uint32_t> Presentation::channelIDs()
{
    std::vector<uint32_t> ids;
    // The number of IDs found so far is also the next index, and a null channel ends the list.
    while (const DL_Channel* channel = m_session.getChannelAt(ids.size()))
        ids.push_back(channel->getESID());
    return ids;
}

DL_Channel& Presentation::attach(uint32_t esId, const DL_ChannelSetup& setup)
{
    DL_Channel* channel = m_session.getChannel(esId);
    // Checked before the set-up, which needs a channel to refer to.
    require(channel ? kOk : kUnknownESID, "channel");
    m_session.setupChannel(*channel, setup);
    require(await().result, "channel set-up");
    return *channel;
}

OS_Status Presentation::detach(DL_Channel& channel)
{
    m_session.closeChannel(channel);
    return await().result;
}

AnswerLog::Answer Presentation::play(double start, double end)
{
    m_session.play(start, end, true);
    return await();
}

OS_Status Presentation::pause()
{
    m_session.pause();
    return await().result;
}

// Hands out a pointer to the caller's bytes, not a copy. The const is cast away only to fit the
// context pointer, and the reader turns it back into const data.
DL_HostData hostDataOf(const Bytes& bytes)
{
    const auto read = [](void* context, uint32_t offset, uint32_t count, void* buffer) -> int {
        const auto& data = *static_cast<const Bytes*>(context);
        // The sum is made in 64 bits, since in 32 bits an offset of 0xFFFFFFFF and a count of 2
        // would wrap to 1 and pass the check.
        if (uint64_t{offset} + count > data.size())
            return false;
        std::copy_n(data.begin() + offset, count, static_cast<uint8_t*>(buffer));
        return true;
    };
    return {const_cast<Bytes*>(&bytes), read, static_cast<uint32_t>(bytes.size())};
}

std::vector<Unit> pullUnits(DL_Channel& channel, size_t limit)
{
    std::vector<Unit> units;
    // The limit is tested first, so no unit is taken from the channel only to be dropped.
    for (DL_Packet* head = nullptr; units.size() < limit && channel.nextAccessUnit(head) == kOk;) {
        Unit unit{head->DTS, head->CTS, head->RandomAccessPoint, {}};
        // A unit may be spread over a chain of packets. Their payloads are joined here, before the
        // release gives the packets back.
        for (const DL_Packet* packet = head; packet; packet = packet->Next)
            unit.bytes.insert(unit.bytes.end(), packet->payload().begin(), packet->payload().end());
        units.push_back(std::move(unit));
        channel.releaseAccessUnit(head);
    }
    return units;
}

void applyODUnit(const Bytes& unit, OD_ODSet& set)
{
    UT_BitReader reader(unit);
    OD_ODCommandList commands;
    // Parsing comes before execution, so a unit that does not decode leaves the set as it was.
    require(OD_ODDecoder::parseCommands(reader, unit.size(), commands), "object-descriptor commands");
    commands.execute(set);
}

namespace {

// Writes the file header with the decoder configuration, then each unit behind four 32-bit words.
// The configuration is built from the inside out, because its size is written ahead of it.
Bytes writeMMF(uint8_t objectType, OD_StreamType streamType, uint32_t timeScale,
               const Bytes& decoderSpecificInfo, const std::vector<Unit>& units, uint32_t versionId)
{
    DL_DescriptorWriter fields;
    fields.writeBits(objectType, 8);
    // The stream type fills the upper six bits, above a fixed 01: type 3 gives 0x0D.
    fields.writeBits(static_cast<uint32_t>(streamType) << 2 | 1, 8);
    fields.writeBytes(fromHex("010000 00100000 00080000"));
    // Without decoder-specific information the element is left out altogether, as for MPEG-J.
    if (!decoderSpecificInfo.empty())
        fields.writeElement(OD_DescriptorTag::kDecoderSpecificInfo, 4, decoderSpecificInfo);
    DL_DescriptorWriter config;
    config.writeElement(OD_DescriptorTag::kDecoderConfig, 4, fields.getBytes());

    UT_BitWriter file;
    // The length is given because the text contains zero bytes and would otherwise end after
    // "magnet".
    file.writeBytes(UT_asBytes({"magnet\0\0mp4v", 12}));
    file.writeBits(timeScale, 32);
    file.writeBits(config.size(), 32);
    file.writeBytes(config.getBytes());
    for (const Unit& unit : units) {
        file.writeBits(unit.bytes.size(), 32);
        // The composition time goes before the decoding time, the reverse of their order in Unit.
        file.writeBits(static_cast<uint64_t>(unit.cts), 32);
        file.writeBits(static_cast<uint64_t>(unit.dts), 32);
        // The lowest bit marks a random access point and the version starts at bit 8, so version 2
        // with the mark gives 0x201.
        file.writeBits(versionId << 8 | unit.isRandomAccessPoint, 32);
        file.writeBytes(unit.bytes);
    }
    return file.getBytes();
}

} // namespace

Bytes makeMMF(uint32_t timeScale, const Bytes& decoderSpecificInfo, const std::vector<Unit>& units,
              uint32_t versionId)
{
    return writeMMF(0x20, OD_StreamType::kVisual, timeScale, decoderSpecificInfo, units, versionId);
}

Bytes makeAACMMF(uint32_t timeScale, const Bytes& audioSpecificConfig, const std::vector<Unit>& units)
{
    return writeMMF(0x40, OD_StreamType::kAudio, timeScale, audioSpecificConfig, units, 0);
}

Bytes makeMPEGJMMF(const std::vector<Unit>& units)
{
    return writeMMF(1, OD_StreamType::kMPEGJ, 1000, {}, units, 0);
}

Bytes makeSceneMMF(uint8_t objectType, const Bytes& configuration, const std::vector<Unit>& units)
{
    return writeMMF(objectType, OD_StreamType::kSceneDescription, 1000, configuration, units, 0);
}
