/*
 * Reads numbers and blocks in sequence or at an offset, and prints the dump. readNumber rests on
 * readData and that on readAt, which checks the range before `fetch`, the step a subclass can
 * replace, gets the bytes. The position moves only after success.
 */
#include "general/mp4/src/io/MP4InputStream.h"

#include "general/mp4/src/MP4Failure.h"

#include <array>
#include <cstdio>

namespace {

constexpr int kIndentWidth = 4;

} // namespace

MP4Status MP4InputStream::readNumber(uint32_t width, uint32_t& value, const char* name)
{
    std::array<uint8_t, sizeof(uint32_t)> bytes{};
    // The bytes go to the end of the zeroed array, so one loop serves every width: 01 02 becomes
    // 00 00 01 02, which is 258.
    MP4_TRY(readData(std::span(bytes).last(width)));
    value = 0;
    for (const uint8_t byte : bytes)
        value = value << 8 | byte;
    // The dump shows numbers as signed, so 0xFFFFFFFF appears as -1.
    if (name)
        msg("%s = %d", name, static_cast<int32_t>(value));
    return MP4Status::kOk;
}

MP4Status MP4InputStream::readData(std::span<uint8_t> buffer, const char* name)
{
    MP4_TRY(readAt(m_position, buffer, name));
    m_position += static_cast<uint32_t>(buffer.size());
    return MP4Status::kOk;
}

MP4Status MP4InputStream::skip(uint32_t count)
{
    if (count > available())
        return MP4_FAIL(kIoError);
    m_position += count;
    return MP4Status::kOk;
}

MP4Status MP4InputStream::readAt(uint64_t offset, std::span<uint8_t> buffer, const char* name) const
{
    // Checked while the offset still has 64 bits; only then is it narrowed for `fetch`.
    if (!holds(offset, buffer.size()))
        return MP4_FAIL(kIoError);
    if (!buffer.empty() && !fetch(static_cast<uint32_t>(offset), buffer))
        return MP4_FAIL(kIoError);
    if (name)
        msg("%s = [%zu bytes of data]", name, buffer.size());
    return MP4Status::kOk;
}

bool MP4InputStream::fetch(uint32_t offset, std::span<uint8_t> buffer) const
{
    return getFileMappingObject().read(offset, buffer);
}

void MP4InputStream::msg(const char* format, ...) const
{
    va_list arguments;
    va_start(arguments, format);
    vmsg(format, arguments);
    va_end(arguments);
}

void MP4InputStream::vmsg(const char* format, va_list arguments) const
{
    if (!debug)
        return;
    std::printf("%*s", static_cast<int>(indent) * kIndentWidth, "");
    std::vprintf(format, arguments);
    std::putchar('\n');
}

MP4NestingScope::MP4NestingScope(MP4InputStream& stream, uint32_t& depth) : m_stream(stream), m_depth(depth)
{
    m_stream.msg("{");
    ++m_stream.indent;
    ++m_depth;
}

MP4NestingScope::~MP4NestingScope()
{
    // Both counters are restored on failure too, and before the brace is printed, so that it lines
    // up with the opening one.
    --m_depth;
    --m_stream.indent;
    if (m_succeeded)
        m_stream.msg("}");
}
