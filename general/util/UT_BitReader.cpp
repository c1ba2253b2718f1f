#include "general/util/UT_BitReader.h"

#include "general/util/UT_Text.h"

#include <algorithm>

UT_BitReader::UT_BitReader(std::span<const uint8_t> bytes, uint64_t sizeInBits)
    : m_bytes(bytes), m_size(std::min(sizeInBits, uint64_t{bytes.size()} * 8))
{}

bool UT_BitReader::hasBits()
{
    while (m_position == m_size) {
        uint64_t size = m_size;
        if (!refill(m_bytes, size)) {
            m_overrun = true;
            return false;
        }
        m_earlierBits += m_size;
        m_size = std::min(size, uint64_t{m_bytes.size()} * 8);
        m_position = 0;
    }
    return true;
}

uint64_t UT_BitReader::readBits64(uint32_t count)
{
    uint64_t value = 0;
    while (count > 0 && hasBits()) {
        const uint32_t inByte = 8 - m_position % 8;
        const auto taken = static_cast<uint32_t>(std::min<uint64_t>(std::min(count, inByte), getBitsLeft()));
        value = value << taken | (m_bytes[m_position / 8] >> (inByte - taken) & ((1u << taken) - 1));
        m_position += taken;
        count -= taken;
    }
    return count < 64 ? value << count : 0;
}

void UT_BitReader::skipBits(uint64_t count)
{
    while (count > 0 && hasBits()) {
        const uint64_t taken = std::min(count, getBitsLeft());
        m_position += taken;
        count -= taken;
    }
}

uint64_t UT_BitReader::readTraced64(const char* name, uint32_t count)
{
    const uint64_t value = readBits64(count);
    if (m_trace)
        traceField(name, count, value);
    return value;
}

bool UT_BitReader::readTracedBool(const char* name)
{
    const bool value = readTraced64(name, 1) != 0;
    setTraceValueText(value ? "TRUE" : "FALSE");
    return value;
}

char UT_BitReader::readTracedChar(const char* name)
{
    const uint8_t value = readTraced8(name, 8);
    if (m_trace)
        setTraceValueText(value >= ' ' && value <= '~' ? UT_format("'%c'", value)
                                                       : UT_format("'\\%o'", value));
    return static_cast<char>(value);
}

void UT_BitReader::openTrace(const std::string& name, std::string_view title, int32_t id, double seconds)
{
    OS_File file = OS_openOutput(name, "a");
    openTraceOnStream(file.get(), title, id, seconds);
    m_ownTrace = std::move(file);
}

void UT_BitReader::openTraceOnStream(std::FILE* stream, std::string_view title, int32_t id, double seconds)
{
    closeTrace();
    m_trace = stream;
    if (m_trace)
        writeTraceHeader(title, id, seconds);
}

void UT_BitReader::writeTraceHeader(std::string_view title, int32_t id, double seconds)
{
    m_title = std::string(title) + " " + (id < 0 ? "<>" : std::to_string(id));
    if (seconds < 0.0)
        OS_print(m_trace, "# %s\n", m_title.c_str());
    else
        OS_print(m_trace, "# %s (%g secs)\n", m_title.c_str(), seconds);
}

void UT_BitReader::continueTrace(UT_BitReader& parent)
{
    if (!parent.m_trace)
        return;
    closeTrace();
    parent.flushTraceLine();
    m_trace = parent.m_trace;
    m_title = parent.m_title;
    m_earlierBits = parent.getPosition() - m_size;
}

void UT_BitReader::traceField(const char* name, uint32_t width, uint64_t value)
{
    flushTraceLine();
    const auto high = static_cast<uint32_t>(value >> 32);
    const auto low = static_cast<uint32_t>(value);
    OS_print(m_trace, "%-9s(%3u,%10d)   ", m_title.c_str(), width, static_cast<int32_t>(getPosition()));
    if (high == 0)
        OS_print(m_trace, "%-40s%9X  ", name, low);
    else
        OS_print(m_trace, "%-32s%9X%08X  ", name, high, low);
    std::fflush(m_trace);
    m_valueText = std::to_string(static_cast<int32_t>(low));
}

void UT_BitReader::setTraceValueText(std::string_view text)
{
    if (m_trace)
        m_valueText = text;
}

void UT_BitReader::flushTraceLine()
{
    if (!m_valueText.empty())
        OS_write(m_trace, m_valueText + "\n");
    m_valueText.clear();
}

void UT_BitReader::closeTrace()
{
    flushTraceLine();
    m_trace = nullptr;
    m_ownTrace.reset();
}
