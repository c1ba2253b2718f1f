#include "player/dmif/streaming/DL_PacketStreamChannel.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Status.h"
#include "general/os/OS_Text.h"
#include "player/dmif/rtp/DL_SimpleDepacketizer.h"
#include "player/dmif/rtp/DL_TimeMath.h"
#include "player/dmif/rtp/DL_VisualDepacketizer.h"

#include <cmath>
#include <mutex>
#include <new>
#include <utility>

namespace {

std::string_view header(DL_PacketSource& source, const char* name, const char* fallback = "")
{
    const char* value = source.getHeader(&source, name);
    return value ? value : fallback;
}

/// A negative number reads as 0.
uint32_t toCount(std::string_view text)
{
    return static_cast<uint32_t>(std::max(OS_parseInteger(text), 0));
}

} // namespace

struct DL_PacketStreamChannel::Record {
    DL_Packet packet; ///< First, so that its address is the record's.
    void* handle = nullptr;
    Record* nextReleased = nullptr;
};

DL_PacketStreamChannel::DL_PacketStreamChannel(DL_PacketSource& source, const DL_SystemClock& clock)
    : m_source(source),
      m_clock(clock),
      m_esId(toCount(header(source, "esid", "3"))),
      m_timeScale(toCount(header(source, "timeScale", "1000"))),
      m_durationTicks(std::trunc(OS_parseDouble(header(source, "duration", "-1")))),
      m_units(m_esId, clock, SIZE_MAX) // How much it hands over at once is the host's affair.
{}

DL_PacketStreamChannel::~DL_PacketStreamChannel()
{
    // Their packets come back through this object, so they cannot wait for the members' destructors.
    m_depacketizer.reset();
    m_units.reset();
    returnPackets();
}

OS_Status DL_PacketStreamChannel::init()
{
    if (m_timeScale == 0 || m_esId > UINT16_MAX)
        return kInternalError;

    const std::string mimeType(header(m_source, "mimeType"));
    const std::string_view parameters = header(m_source, "formatParameters");
    if (OS_equalsIgnoreCase(mimeType, "video/mp4v-es")) {
        m_depacketizer = std::make_unique<DL_VisualDepacketizer>(m_esId, m_timeScale, m_units);
        m_format.streamType = OD_StreamType::kVisual;
    } else if (OS_equalsIgnoreCase(mimeType, "audio/mpeg4-generic")) {
        m_depacketizer = std::make_unique<DL_SimpleDepacketizer>(m_esId, m_timeScale, parameters, m_units);
        m_format.streamType = OD_StreamType::kAudio;
    } else {
        return kInternalError;
    }

    if (!m_format.read(parameters))
        OS_LOG_ERROR(nullptr, "Error in reading DSI");
    if (!m_format.decoderSpecificInfo.empty())
        m_depacketizer->setDecoderSpecificInfo(m_format.decoderSpecificInfo);
    return kOk;
}

void DL_PacketStreamChannel::start(double start, double end, bool newPosition)
{
    m_packetCount = 0;
    m_depacketizer->start(start, end, newPosition);
}

OS_Status DL_PacketStreamChannel::nextAccessUnit(DL_Packet*& unit)
{
    returnPackets();
    if (!m_attached)
        return kNoData;
    for (const uint32_t now = m_clock.now(); readPacket(now); ++m_packetCount)
        returnPackets();

    DL_PacketPtr next;
    OS_TRY(m_units.takeNext(next));
    unit = next.release();
    return kOk;
}

bool DL_PacketStreamChannel::readPacket(uint32_t now)
{
    int64_t mediaTime = 0;
    const uint8_t* payload = nullptr;
    uint32_t length = 0;
    uint16_t marker = 0;
    void* handle = nullptr;
    if (m_source.readPacket(&m_source, &mediaTime, &payload, &length, &marker, &handle) != kOk)
        return false;
    if (!payload)
        return true;

    DL_PacketPtr packet = DL_Packet::create(*this);
    if (!packet) {
        m_source.releasePacket(&m_source, handle);
        return true;
    }
    reinterpret_cast<Record*>(packet.get())->handle = handle;
    packet->ExtendedSequenceNumber = static_cast<int32_t>(m_packetCount);
    packet->Marker = marker != 0;
    packet->MediaTime = DL_clampTime(mediaTime);
    packet->RTPTime = static_cast<uint32_t>(mediaTime);
    packet->Payload = payload;
    packet->PayloadLength = packet->DataSize = length;
    packet->ArrivalTime = now;
    m_depacketizer->handlePacket(std::move(packet));
    return true;
}

void DL_PacketStreamChannel::returnPackets()
{
    std::unique_lock lock(m_mutex);
    Record* next = std::exchange(m_released, nullptr);
    lock.unlock();
    while (next) {
        const std::unique_ptr<Record> record(std::exchange(next, next->nextReleased));
        m_source.releasePacket(&m_source, record->handle);
    }
}

OS_Status DL_PacketStreamChannel::getBufferedTimeRange(DL_TimeRange& range)
{
    const auto [first, last] = m_units.getCTSRange();
    range = {first, last};
    return kOk;
}

OS_Status DL_PacketStreamChannel::skipToRandomAccessPoint(int64_t time, int64_t& newTime)
{
    newTime = m_units.skipToRandomAccessPoint(time);
    return kOk;
}

void* DL_PacketStreamChannel::allocate(size_t size)
{
    return OS_ASSERT(size == sizeof(DL_Packet)) ? new (std::nothrow) Record : nullptr;
}

void* DL_PacketStreamChannel::reallocate(void* /*block*/, size_t /*size*/)
{
    OS_ASSERT(0);
    return nullptr;
}

void DL_PacketStreamChannel::free(void* block)
{
    if (auto* record = static_cast<Record*>(block)) {
        const std::scoped_lock lock(m_mutex);
        record->nextReleased = std::exchange(m_released, record);
    }
}
