#include "general/mp4/w32/W32FileMappingObject.h"

#include "general/mp4/src/MP4Failure.h"
#include "general/os/OS_File.h"
#include "general/os/OS_Text.h"

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

namespace {

MP4Status sizeOf(const struct stat& status, uint32_t& size)
{
    if (status.st_size > UINT32_MAX)
        return MP4_FAIL(kIoError);
    size = static_cast<uint32_t>(status.st_size);
    return MP4Status::kOk;
}

MP4Status statRegularFile(const std::string& path, struct stat& status)
{
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) ? MP4Status::kOk
                                                                       : MP4_FAIL(kFileNotFound);
}

} // namespace

MP4Status W32FileMappingObject::open(std::string_view name)
{
    std::string fileName(name);
    MP4_TRY(close());
    OS_File file = OS_openRegularFile(fileName);
    if (!file)
        return MP4_FAIL(kFileNotFound);
    struct stat status {};
    if (fstat(fileno(file.get()), &status) != 0)
        return MP4_FAIL(kIoError);
    uint32_t size = 0;
    MP4_TRY(sizeOf(status, size));
    if (size == 0)
        return MP4_FAIL(kIoError);

    m_file = std::move(file);
    m_size = size;
    for (Window& window : m_windows) // so that reading allocates nothing
        window.bytes.reserve(std::min<size_t>(kWindowSize, size));
    m_fileName = std::move(fileName);
    if (const size_t separator = m_fileName.find_last_of("/\\"); separator != std::string::npos)
        m_parentPath = m_fileName.substr(0, separator + 1);
    return MP4Status::kOk;
}

MP4Status W32FileMappingObject::close()
{
    const std::scoped_lock lock(m_mutex);
    m_file.reset();
    m_size = 0;
    m_windows = {};
    m_fileName.clear();
    m_parentPath.clear();
    return MP4Status::kOk;
}

bool W32FileMappingObject::read(uint32_t offset, std::span<uint8_t> buffer) const
{
    if (buffer.size() >= kDirectRead)
        return readFromFile(offset, buffer);
    const std::scoped_lock lock(m_mutex);
    const Window* window = findWindow(offset, buffer.size());
    if (!window)
        return false;
    std::memcpy(buffer.data(), window->bytes.data() + (offset - window->start), buffer.size());
    return true;
}

bool W32FileMappingObject::isCutShort() const
{
    struct stat status {};
    return m_file && fstat(fileno(m_file.get()), &status) == 0 && status.st_size < m_size;
}

bool W32FileMappingObject::readFromFile(uint32_t offset, std::span<uint8_t> buffer) const
{
    return m_file && OS_readAt(m_file.get(), offset, buffer) == buffer.size();
}

const W32FileMappingObject::Window* W32FileMappingObject::findWindow(uint32_t offset, size_t length) const
{
    ++m_uses;
    Window* oldest = m_windows.data();
    for (Window& window : m_windows) {
        if (offset >= window.start && offset - window.start + length <= window.bytes.size()) {
            window.lastUse = m_uses;
            return &window;
        }
        if (window.lastUse < oldest->lastUse)
            oldest = &window;
    }
    // The window begins at the read, since the file is mostly read forwards.
    oldest->bytes.resize(std::min<size_t>(kWindowSize, m_size - offset));
    oldest->bytes.resize(m_file ? OS_readAt(m_file.get(), offset, oldest->bytes) : 0);
    oldest->start = offset;
    oldest->lastUse = m_uses;
    return oldest->bytes.size() >= length ? oldest : nullptr;
}

bool W32FileMappingObject::matchesName(std::string_view name) const
{
    return m_file && OS_equalsIgnoreCase(name, m_fileName);
}

MP4Status W32FileMappingObject_create(std::string_view name, std::unique_ptr<FileMappingObject>& mapping)
{
    auto created = std::make_unique<W32FileMappingObject>();
    MP4_TRY(created->open(name));
    mapping = std::move(created);
    return MP4Status::kOk;
}

MP4Status W32FileMappingObject_createFromURL(std::string_view url,
                                             std::unique_ptr<FileMappingObject>& mapping)
{
    using namespace std::string_view_literals;
    if (url.starts_with("file://") || url.starts_with("file|//"))
        url.remove_prefix("file://"sv.size());
    else if (url.starts_with("file:/"))
        url = W32FileMappingObject_localPath(url.substr("file:"sv.size()));
    return W32FileMappingObject_create(url, mapping);
}

MP4Status W32FileMappingObject_fileExists(const std::string& path)
{
    struct stat status {};
    return statRegularFile(path, status);
}

MP4Status W32FileMappingObject_fileSize(const std::string& path, uint32_t& size)
{
    struct stat status {};
    MP4_TRY(statRegularFile(path, status));
    return sizeOf(status, size);
}

std::string_view W32FileMappingObject_localPath(std::string_view urlPath)
{
    const bool hasDrive = urlPath.size() >= 3 && urlPath[2] == ':' && OS_toLower(urlPath[1]) >= 'a'
                          && OS_toLower(urlPath[1]) <= 'z';
    return urlPath.substr(hasDrive ? 1 : 0);
}
