#pragma once

#include "general/os/OS_File.h"
#include "general/util/UT_InputStream.h"

#include <string>
#include <vector>

/// One elementary stream in the MMF format: a header with a DecoderConfigDescriptor, then access units with
/// 16-byte headers. The index of its random access points is kept beside it, as "<name>-idx"; where that
/// cannot be written, seeking scans the file and the duration is unknown.
class UT_MMFInputStream final : public UT_InputStream {
public:
    explicit UT_MMFInputStream(std::string fileName, bool useIndex = true)
        : m_fileName(std::move(fileName)), m_useIndex(useIndex)
    {}

    OS_Status open(UT_StreamInfo& info) override;
    OS_Status nextAccessUnit(UT_StreamUnit& unit) override;
    OS_Status seek(uint64_t time, uint64_t& actualTime) override;
    OS_Status findRandomAccessPoint(uint64_t time, uint64_t& foundTime) const override;
    void close() override { m_file.reset(); }
    OS_Status nextTimeStamp(int64_t& time) override;

    /// The four-character code of the file's header.
    [[nodiscard]] const std::string& getCode() const { return m_code; }

    /// The upper 24 flag bits of the first access unit.
    [[nodiscard]] uint32_t getStreamInfo24() const { return m_streamInfo24; }

private:
    struct UnitHeader;
    struct IndexEntry {
        uint32_t offset;
        uint32_t time;
    };

    OS_Status readAt(uint64_t offset, std::span<uint8_t> bytes) const;
    OS_Status readUnitHeader(uint64_t offset, UnitHeader& header) const;
    OS_Status readFileHeader(UT_StreamInfo& info);
    OS_Status readConfiguration(std::span<const uint8_t> block, UT_StreamInfo& info);
    OS_Status checkIndex();
    OS_Status writeIndex(const std::string& indexName) const;
    bool acceptIndex(std::span<const uint8_t> bytes);
    OS_Status findEntry(uint64_t time, IndexEntry& found) const;
    [[nodiscard]] IndexEntry findInIndex(uint64_t time) const;
    OS_Status findByScanning(uint64_t time, IndexEntry& found) const;

    std::string m_fileName;
    bool m_useIndex;
    OS_File m_file;
    uint32_t m_fileSize = 0;
    uint32_t m_firstUnit = 0;
    uint64_t m_position = 0;
    std::string m_code;
    uint32_t m_streamInfo24 = 0;
    std::vector<uint8_t> m_decoderSpecificInfo;
    std::vector<uint8_t> m_unit;
    std::vector<IndexEntry> m_index; ///< the random access points, then the end of the stream; or empty
};
