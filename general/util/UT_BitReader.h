#pragma once

#include "general/os/OS_File.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

/// Reads bit fields, most significant bit first, from bytes that it does not own. Bits past the end read as
/// 0 and set a flag that stays, so a parser checks isAtEnd once after a structure.
/// While a trace is open, each named field is written to it.
class UT_BitReader {
public:
    explicit UT_BitReader(std::span<const uint8_t> bytes) : UT_BitReader(bytes, uint64_t{bytes.size()} * 8) {}

    /// Stops after that many bits, or at the end of the bytes.
    UT_BitReader(std::span<const uint8_t> bytes, uint64_t sizeInBits);
    virtual ~UT_BitReader() { closeTrace(); }
    UT_BitReader(const UT_BitReader&) = delete;
    UT_BitReader& operator=(const UT_BitReader&) = delete;

    /// Of a field wider than the result, the low bits are kept.
    uint64_t readBits64(uint32_t count);
    uint32_t readBits(uint32_t count) { return static_cast<uint32_t>(readBits64(count)); }
    uint16_t readBits16(uint32_t count) { return static_cast<uint16_t>(readBits64(count)); }
    uint8_t readBits8(uint32_t count) { return static_cast<uint8_t>(readBits64(count)); }
    int8_t readByte() { return static_cast<int8_t>(readBits64(8)); }
    bool readBit() { return readBits64(1) != 0; }
    void skipBits(uint64_t count);

    [[nodiscard]] uint64_t getPosition() const { return m_earlierBits + m_position; }
    [[nodiscard]] uint64_t getBitsLeft() const { return m_size - m_position; }

    /// Whether a bit past the end was asked for.
    [[nodiscard]] bool isAtEnd() const { return m_overrun; }

    uint64_t readTraced64(const char* name, uint32_t count);
    uint32_t readTraced(const char* name, uint32_t count)
    {
        return static_cast<uint32_t>(readTraced64(name, count));
    }
    uint16_t readTraced16(const char* name, uint32_t count)
    {
        return static_cast<uint16_t>(readTraced64(name, count));
    }
    uint8_t readTraced8(const char* name, uint32_t count)
    {
        return static_cast<uint8_t>(readTraced64(name, count));
    }
    bool readTracedBool(const char* name);
    char readTracedChar(const char* name);

    /// Traces to "stdout", "stderr" or the end of a file. A negative id or time is left out of the heading.
    void openTrace(const std::string& name, std::string_view title, int32_t id, double seconds);
    void openTraceOnStream(std::FILE* stream, std::string_view title, int32_t id, double seconds);

    /// Joins the trace of a reader that has just passed these bits, with positions in its numbering.
    void continueTrace(UT_BitReader& parent);

    /// Replaces the decimal value at the end of the last field's line.
    void setTraceValueText(std::string_view text);
    void flushTraceLine();
    void closeTrace();

protected:
    /// Called when the bits are used up; an override may hand over the next ones.
    virtual bool refill(std::span<const uint8_t>& /*bytes*/, uint64_t& /*sizeInBits*/) { return false; }

private:
    bool hasBits();
    void writeTraceHeader(std::string_view title, int32_t id, double seconds);
    void traceField(const char* name, uint32_t width, uint64_t value);

    std::span<const uint8_t> m_bytes;
    uint64_t m_size = 0;
    uint64_t m_position = 0;
    uint64_t m_earlierBits = 0;
    bool m_overrun = false;

    std::FILE* m_trace = nullptr;
    OS_File m_ownTrace;
    std::string m_title;
    std::string m_valueText;
};
