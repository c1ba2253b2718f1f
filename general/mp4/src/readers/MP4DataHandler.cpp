/*
 * Gives access to sample bytes that lie either in media data held in memory or in a file.
 * MP4CreateDataHandler picks the source: an entry with mediaData is read from that atom, and for
 * the others FileMappingDataHandler uses the movie's own stream or opens the external file that
 * resolvePath works out. Both handlers check that a range exists before they size the caller's
 * handle.
 */
#include "general/mp4/src/readers/MP4DataHandler.h"

#include "general/mp4/src/atoms/DataInformationAtom.h"
#include "general/mp4/src/atoms/MediaDataAtom.h"
#include "general/mp4/w32/W32FileMappingObject.h"

namespace {

/// Stricter than DataEntryAtom::isSelfContained: with any further flag set, the location counts.
bool liesInMovieFile(const DataEntryAtom& entry)
{
    return entry.flags == DataEntryAtom::kSelfContainedFlag;
}

bool readFromFile(std::FILE* file, uint32_t offset, std::span<uint8_t> buffer)
{
    // A short read counts as a failure.
    return OS_readAt(file, offset, buffer) == buffer.size();
}

} // namespace

MP4Status MdatDataHandler::read(uint64_t offset, uint32_t length, MP4Handle& data)
{
    if (!m_mdat.holds(offset, length))
        return MP4_FAIL(kBadParameter);
    MP4_TRY(MP4SetHandleSize(data, length));
    return m_mdat.readData(offset, data);
}

MP4Status FileMappingDataHandler::resolvePath(const MP4InputStream* movieStream, const DataEntryAtom& entry,
                                              std::string& path)
{
    using namespace std::string_view_literals;
    if (liesInMovieFile(entry))
        return MP4_FAIL(kBadParameter);
    if (entry.location.empty())
        return MP4_FAIL(kBadData);
    const std::string_view location = MP4_textOf(entry.location);
    if (location.starts_with("file:///"))
        path = W32FileMappingObject_localPath(location.substr("file://"sv.size()));
    else if (location.starts_with("file:/")) // "file://server/name" keeps both slashes
        path = W32FileMappingObject_localPath(location.substr("file:"sv.size()));
    else if (location.starts_with('/'))
        path = location;
    else
        path = (movieStream ? movieStream->getFileMappingObject().parentPath() : "") + std::string(location);
    return MP4Status::kOk;
}

MP4Status FileMappingDataHandler::open(const MP4InputStream* movieStream, const DataEntryAtom& entry)
{
    // The stream is borrowed, so it has to outlive this handler. A movie built in memory has none,
    // and the open fails.
    if (liesInMovieFile(entry)) {
        m_stream = movieStream;
        return m_stream ? MP4Status::kOk : MP4_FAIL(kBadParameter);
    }
    std::string path;
    MP4_TRY(resolvePath(movieStream, entry, path));
    return openExternalFile(path);
}

MP4Status FileMappingDataHandler::openExternalFile(const std::string& path)
{
    uint32_t size = 0;
    MP4_TRY(W32FileMappingObject_fileSize(path, size));
    m_file = OS_openRegularFile(path);
    if (!m_file)
        return MP4_FAIL(kIoError);
    // The callback holds the bare file pointer, so m_file must stay open as long as the stream is
    // used. The members are declared in the order file, mapping, stream, and so are destroyed in
    // the reverse order.
    m_stream =
        &m_fileStream.emplace(m_fileMapping.emplace(size), std::bind_front(readFromFile, m_file.get()));
    return MP4Status::kOk;
}

bool MdatDataHandler::holds(uint64_t offset, uint32_t length) const
{
    return m_mdat.holds(offset, length);
}

bool FileMappingDataHandler::holds(uint64_t offset, uint32_t length) const
{
    // m_stream is null until open succeeds, so open must come before holds and read.
    // MP4CreateDataHandler hands out a file handler only after that.
    return m_stream->holds(offset, length);
}

MP4Status FileMappingDataHandler::read(uint64_t offset, uint32_t length, MP4Handle& data)
{
    if (!holds(offset, length))
        return MP4_FAIL(kIoError);
    MP4_TRY(MP4SetHandleSize(data, length));
    return m_stream->readAt(offset, data);
}

MP4Status MP4CreateDataHandler(const MP4InputStream* movieStream, const DataEntryAtom& entry,
                               std::unique_ptr<MP4DataHandler>& handler)
{
    if (entry.mediaData) {
        // The handler keeps a reference to the atom, which must therefore outlive it.
        handler = std::make_unique<MdatDataHandler>(*entry.mediaData);
        return MP4Status::kOk;
    }
    auto created = std::make_unique<FileMappingDataHandler>();
    MP4_TRY(created->open(movieStream, entry));
    handler = std::move(created);
    return MP4Status::kOk;
}

MP4Status MP4TestDataEntry(const MP4InputStream* movieStream, const DataEntryAtom& entry)
{
    // This succeeds even without a movieStream, where open would fail.
    if (liesInMovieFile(entry))
        return MP4Status::kOk;
    std::string path;
    MP4_TRY(FileMappingDataHandler::resolvePath(movieStream, entry, path));
    return W32FileMappingObject_fileExists(path);
}
