#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

/// The sequence numbers that were received since the last acknowledgement, for a server that sends lost
/// packets again. They go out as a bitmap in an RTCP APP packet named "qtak".
class DL_RTPAckRecord {
public:
    /// Notes an extended sequence number. True when the server should hear of it at once.
    bool record(int32_t number);

    /// Appends the packet, unless nothing is recorded, and empties the record.
    void build(uint32_t localSSRC, uint16_t baseSequenceNumber, std::vector<uint8_t>& out);

private:
    static constexpr size_t kCapacity = 128;

    std::array<int32_t, kCapacity> m_numbers{};
    size_t m_count = 0;
    int32_t m_ackMinSeq = 0;
    int32_t m_ackMaxSeq = 0;
};
