/*
 * Codes a 64-bit value as one or two words, and passes on dump lines until a failure.
 */
#include "general/mp4/src/io/MP4FieldCoder.h"

void MP4FieldCoder::field32or64(bool wide, uint64_t& value, const char* name)
{
    auto upper = static_cast<uint32_t>(value >> 32);
    auto lower = static_cast<uint32_t>(value);
    // Otherwise the upper half stays as it was, even when reading.
    if (wide)
        field32(upper, name);
    field32(lower, name);
    value = uint64_t{upper} << 32 | lower;
}

void MP4FieldCoder::msg(const char* format, ...) const
{
    if (!ok())
        return;
    va_list arguments;
    va_start(arguments, format);
    print(format, arguments);
    va_end(arguments);
}
