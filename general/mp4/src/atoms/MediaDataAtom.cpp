/*
 * Presents the media data as one run of offsets: the first m_bytesElsewhere bytes lie outside
 * memory, and m_added follows them. Added data collects in memory until beginWritingToFileAt moves
 * it to a file, after which addData writes there directly and only counts. The order is begin, any
 * number of additions, then finish, which writes the header. Between these calls the file's
 * position must stay at the end of the data, since addData writes wherever the file stands.
 */
#include "general/mp4/src/atoms/MediaDataAtom.h"

#include "general/mp4/src/MP4Failure.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint32_t kHeaderLength = 8;

MP4Status writeAll(std::FILE& file, MP4Bytes bytes)
{
    // fwrite returns 0 for a size of zero, so empty data has to count as written without asking
    // it.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), bytes.size(), 1, &file) == 1;
    return written ? MP4Status::kOk : MP4_FAIL(kIoError);
}

MP4Status seekTo(std::FILE& file, uint64_t position)
{
    return std::fseek(&file, static_cast<long>(position), SEEK_SET) == 0 ? MP4Status::kOk
                                                                         : MP4_FAIL(kIoError);
}

} // namespace

void MediaDataAtom::readBody(MP4BodyReader& in)
{
    const uint32_t length = in.remainder();
    in.skip(length);
    // Added data continues from here: after a body of 1000 bytes the first added byte has offset
    // 1000.
    m_bytesElsewhere = length;
}

void MediaDataAtom::writeBody(MP4OutputStream& out)
{
    if (m_bytesElsewhere != 0)
        out.writeUnavailable(m_bytesElsewhere, MP4Status::kBadParameter);
    out.writeBytes(m_added);
}

MP4Status MediaDataAtom::addData(MP4Bytes data)
{
    if (m_file) {
        MP4_TRY(writeAll(*m_file, data));
        // Counted only once the write has succeeded. Bytes in memory need no counting, as dataSize
        // adds the size of m_added.
        m_bytesElsewhere += data.size();
    } else {
        m_added.insert(m_added.end(), data.begin(), data.end());
    }
    return MP4Status::kOk;
}

bool MediaDataAtom::holds(uint64_t offset, uint64_t length) const
{
    // Without a file, offsets below m_bytesElsewhere belong to the source that was read and are
    // out of reach. With 100 bytes elsewhere and 50 added, 50 bytes at 100 are held, but 40 at 120
    // are not, as only 30 remain. Comparing with the remainder avoids an overflow in offset +
    // length, and the test before it keeps the subtraction from wrapping.
    return (m_file || offset >= m_bytesElsewhere) && offset <= dataSize() && length <= dataSize() - offset;
}

MP4Status MediaDataAtom::readData(uint64_t offset, std::span<uint8_t> buffer) const
{
    if (m_file)
        return readFromFile(offset, buffer);
    if (!holds(offset, buffer.size()))
        return MP4_FAIL(kBadParameter);
    std::ranges::copy(std::span(m_added).subspan(offset - m_bytesElsewhere, buffer.size()), buffer.begin());
    return MP4Status::kOk;
}

MP4Status MediaDataAtom::readFromFile(uint64_t offset, std::span<uint8_t> buffer) const
{
    const long writePosition = std::ftell(m_file);
    if (writePosition < 0 || !holds(offset, buffer.size()))
        return MP4_FAIL(kIoError);
    MP4_TRY(seekTo(*m_file, m_startInFile + offset));
    const bool whole = buffer.empty() || std::fread(buffer.data(), buffer.size(), 1, m_file) == 1;
    // The position is restored before a failed read is reported, because the next addData writes
    // at it.
    MP4_TRY(seekTo(*m_file, static_cast<uint64_t>(writePosition)));
    return whole ? MP4Status::kOk : MP4_FAIL(kIoError);
}

MP4Status MediaDataAtom::writeHeaderTo(std::FILE& file)
{
    // The header contains the atom's size, so this has to come before writeHeader.
    MP4_TRY(calculateSize());
    std::array<uint8_t, kHeaderLength> header{};
    MP4OutputStream out(header);
    writeHeader(out);
    return writeAll(file, header);
}

MP4Status MediaDataAtom::writeToFile(std::FILE& file)
{
    if (m_bytesElsewhere != 0)
        return MP4_FAIL(kBadParameter);
    MP4_TRY(writeHeaderTo(file));
    return writeAll(file, m_added);
}

MP4Status MediaDataAtom::beginWritingToFile(std::FILE& file, std::string fileName)
{
    // The offset is that of the data, so the header's eight bytes are left free at the start;
    // finishWritingToFile fills them later.
    return beginWritingToFileAt(file, std::move(fileName), kHeaderLength);
}

MP4Status MediaDataAtom::beginWritingToFileAt(std::FILE& file, std::string fileName, uint32_t offset)
{
    // Data that was added before goes first, so that the offsets handed out stay right.
    MP4_TRY(seekTo(file, offset + m_bytesElsewhere));
    MP4_TRY(writeAll(file, m_added));
    // dataSize still includes m_added here, so this must come before the handle is emptied.
    // Nothing in the atom changes until the file has taken all the bytes.
    m_bytesElsewhere = dataSize();
    MP4DisposeHandle(m_added);
    m_file = &file;
    m_fileName = std::move(fileName);
    m_startInFile = offset;
    return MP4Status::kOk;
}

MP4Status MediaDataAtom::finishWritingToFileAt(uint32_t position)
{
    if (!m_file)
        return MP4_FAIL(kBadParameter);
    MP4_TRY(seekTo(*m_file, position));
    MP4_TRY(writeHeaderTo(*m_file));
    // Writing the header left the file just behind it, in front of the data. For 100 bytes of data
    // and position 0 this moves on to 108.
    return seekTo(*m_file, uint64_t{position} + size());
}
