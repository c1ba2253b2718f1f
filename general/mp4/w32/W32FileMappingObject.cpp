#include "general/mp4/w32/W32FileMappingObject.h"

#include "general/mp4/src/MP4Failure.h"
#include "general/os/OS_File.h"
#include "general/os/OS_Text.h"

#include <algorithm>

#include <sys/mman.h>
#include <sys/stat.h>
#include <tuple>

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

void W32ResidentWindow::reset(const uint8_t* data, uint32_t size)
{
    const std::scoped_lock lock(m_mutex);
    m_data = data;
    m_size = size;
    m_lastPart = kNone;
    m_kept.fill({});
}

void W32ResidentWindow::noteRead(uint32_t offset, size_t length)
{
    const auto first = static_cast<uint32_t>(offset / kPartSize);
    const auto last = static_cast<uint32_t>((offset + std::max<size_t>(length, 1) - 1) / kPartSize);
    if (first == last && m_lastPart.load(std::memory_order_relaxed) == first)
        return;
    const std::scoped_lock lock(m_mutex);
    for (uint32_t part = first; part <= last; ++part)
        touch(part);
    m_lastPart.store(last, std::memory_order_relaxed);
}

void W32ResidentWindow::touch(uint32_t part)
{
    ++m_uses;
    Kept* oldest = m_kept.data();
    for (Kept& kept : m_kept) {
        if (kept.part == part) {
            kept.lastUse = m_uses;
            return;
        }
        if (kept.lastUse < oldest->lastUse)
            oldest = &kept;
    }
    if (oldest->part != kNone && m_data) {
        // Only a hint: the pages are clean, and the next read faults them in again.
        const size_t start = size_t{oldest->part} * kPartSize;
        std::ignore = madvise(const_cast<uint8_t*>(m_data) + start,
                              std::min<size_t>(kPartSize, m_size - start), MADV_DONTNEED);
    }
    *oldest = {part, m_uses};
}

W32FileMappingObject::~W32FileMappingObject()
{
    std::ignore = close();
}

MP4Status W32FileMappingObject::open(std::string_view name)
{
    std::string fileName(name);
    MP4_TRY(close());
    const OS_File file = OS_openRegularFile(fileName);
    if (!file)
        return MP4_FAIL(kFileNotFound);
    struct stat status {};
    if (fstat(fileno(file.get()), &status) != 0)
        return MP4_FAIL(kIoError);
    uint32_t size = 0;
    MP4_TRY(sizeOf(status, size));
    const void* const view = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fileno(file.get()), 0);
    if (view == MAP_FAILED)
        return MP4_FAIL(kIoError);

    m_data = static_cast<const uint8_t*>(view);
    m_size = size;
    m_window.reset(m_data, m_size);
    m_fileName = std::move(fileName);
    if (const size_t separator = m_fileName.find_last_of("/\\"); separator != std::string::npos)
        m_parentPath = m_fileName.substr(0, separator + 1);
    return MP4Status::kOk;
}

MP4Status W32FileMappingObject::close()
{
    if (m_data && munmap(const_cast<uint8_t*>(m_data), m_size) != 0)
        return MP4_FAIL(kIoError);
    m_data = nullptr;
    m_size = 0;
    m_window.reset(nullptr, 0);
    m_fileName.clear();
    m_parentPath.clear();
    return MP4Status::kOk;
}

bool W32FileMappingObject::matchesName(std::string_view name) const
{
    return m_data && OS_equalsIgnoreCase(name, m_fileName);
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
