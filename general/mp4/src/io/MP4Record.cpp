/*
 * Sizes and writes a record by running the same codeFields and writeBody on a measuring stream and
 * then on a real one. serialize uses the m_size and the header form that calculateSize settled, so
 * calculateSize has to come first.
 */
#include "general/mp4/src/io/MP4Record.h"

#include "general/mp4/src/MP4Failure.h"

MP4Status MP4Record::calculateSize()
{
    MP4OutputStream body;
    codeFields(body);
    writeBody(body);
    MP4_TRY(body.status());
    const uint64_t size = chooseHeader(body.bytesWritten()) + body.bytesWritten();
    if (size > UINT32_MAX)
        return MP4_FAIL(kLargeAtomsNotSupported);
    m_size = static_cast<uint32_t>(size);
    return MP4Status::kOk;
}

MP4Status MP4Record::serialize(std::span<uint8_t> buffer)
{
    if (buffer.size() < m_size)
        return MP4_FAIL(kIoError);
    MP4OutputStream out(buffer.first(m_size));
    writeHeader(out);
    codeFields(out);
    writeBody(out);
    MP4_TRY(out.status());
    return MP4Status::kOk;
}

MP4Status MP4Record::serializeInto(MP4Handle& handle)
{
    MP4_TRY(calculateSize());
    MP4_TRY(MP4SetHandleSize(handle, m_size));
    return serialize(handle);
}

std::string_view MP4_textOf(MP4Bytes bytes)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Without a zero byte, find gives npos and substr keeps the whole text. The view points into
    // `bytes`.
    return text.substr(0, text.find('\0'));
}
