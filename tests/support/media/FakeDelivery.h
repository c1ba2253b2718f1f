#pragma once

#include "player/dmif/DL_Session.h"
#include "tests/support/Files.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct FakeUnit {
    int64_t time = 0; ///< DTS and CTS, in milliseconds.
    Bytes bytes = {0};
    bool isRandomAccessPoint = true;
    /// Has the last word on the packet that is handed out.
    std::function<void(DL_Packet&)> adjust = {};
};

/// A channel over a list of units.
class FakeChannel final : public DL_Channel {
public:
    explicit FakeChannel(uint32_t esId = 1, std::vector<FakeUnit> units = {})
        : units(std::move(units)), m_esId(esId)
    {}

    OS_Status nextAccessUnit(DL_Packet*& unit) override;
    void releaseAccessUnit(DL_Packet*) override { --onLoan; }
    OS_Status getBufferedTimeRange(DL_TimeRange&) override { return kOk; }
    OS_Status skipToRandomAccessPoint(int64_t time, int64_t& newTime) override;
    int64_t getMediaTimeAt(int64_t) override { return mediaTime; }
    uint32_t getTimeScale() const override { return timeScale; }
    uint32_t getESID() const override { return m_esId; }
    double getDuration() const override { return -1.0; }
    bool isAttached() const override { return attached; }
    std::span<const uint8_t> getDecoderSpecificInfo() const override { return decoderSpecificInfo; }
    OD_StreamType getStreamType() const override { return OD_StreamType::kUnknown; }
    uint32_t getVersionId() const override { return 0x0801; }
    std::string getName() const override { return "fake"; }
    DL_ChannelStatistics getStatistics() override { return statistics; }

    std::vector<FakeUnit> units;
    size_t next = 0;
    int onLoan = 0;
    bool attached = true;
    OS_Status afterLastUnit = kEndOfStream;
    OS_Status setupResult = kOk;
    int64_t mediaTime = 0;
    uint32_t timeScale = 1000;
    Bytes decoderSpecificInfo;
    DL_ChannelStatistics statistics;
    DL_ChannelSetup setup; ///< As last given.

private:
    uint32_t m_esId;
    DL_Packet m_packet;
};

/// A scripted presentation. It notes every request of the sessions cloned from prototype(), which all share
/// its channels, and must outlive them.
struct FakeDelivery {
    [[nodiscard]] std::unique_ptr<DL_Session> prototype();

    FakeChannel& addChannel(uint32_t esId, std::vector<FakeUnit> units = {});

    /// The requests since the last call, as in "init; setup 1; preroll 0; pause; play 2 to -1".
    std::string takeRequests();

    /// With `holdAnswers`, gives the oldest answer that is due.
    void answer();

    Bytes iod;
    std::map<uint32_t, FakeChannel> channels;
    bool holdAnswers = false;
    OS_Status initResult = kOk;
    OS_Status playResult = kOk;
    bool isLocal = true;
    bool isPrebuffered = true;
    bool needsAllChannels = false;
    double bufferTime = 0.0;
    std::optional<double> frozenAt;

    std::string requests;
    std::deque<std::function<void()>> answers;
};

/// What matters of an ES descriptor.
struct FakeStream {
    uint16_t id = 0;
    OD_StreamType type = OD_StreamType::kUnknown;
    OD_ObjectType objectType = OD_ObjectType::kSystems;
    uint16_t clock = 0; ///< OCR_ES_Id, unless 0.
    uint16_t base = 0;  ///< dependsOn_ES_ID, unless 0.
    Bytes info = {};

    [[nodiscard]] OD_ESDescriptor toRecord() const;
};

[[nodiscard]] Bytes encodeIOD(const std::vector<FakeStream>& streams);

/// One ObjectDescriptorUpdate command.
[[nodiscard]] Bytes encodeODUpdate(const std::map<uint16_t, std::vector<FakeStream>>& descriptors);
[[nodiscard]] Bytes encodeODUpdate(uint16_t id, std::string_view url);
