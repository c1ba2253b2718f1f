/*
 * Opens, reads and writes files through an owning handle whose closer spares the standard streams.
 * Reading a whole file takes its size first, then opens the path and demands that many bytes.
 * Failures come back as a status, a null handle, false or a short count.
 */
#include "general/os/OS_File.h"

#include "general/os/OS_Text.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

template <typename Container>
OS_Status readWholeFile(const std::string& path, Container& content)
{
    uint32_t size = 0;
    OS_TRY(OS_getFileSize(path, size));
    const OS_File file = OS_openRegularFile(path);
    if (!file)
        return kIoError;
    content.resize(size);
    // An empty file is accepted separately, because fread answers 0 for a size of 0. A file that
    // shrank after its size was taken gives kIoError; one that grew is cut at the old size.
    return size == 0 || std::fread(content.data(), size, 1, file.get()) == 1 ? kOk : kIoError;
}

} // namespace

void OS_FileCloser::operator()(std::FILE* file) const
{
    if (file == stdout || file == stderr)
        std::fflush(file);
    else
        std::fclose(file);
}

OS_File OS_fopen(const std::string& path, const char* mode)
{
    return OS_File(std::fopen(path.c_str(), (std::string(mode) + 'e').c_str()));
}

OS_File OS_openRegularFile(const std::string& path)
{
    // Without O_NONBLOCK, merely opening a FIFO waits for its writer.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;

    struct stat status {};
    // The open descriptor is examined, not the path, so the file that was checked is the one that
    // is read. Once fdopen succeeds the stream owns the descriptor, and the close below is not
    // reached.
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        if (OS_File file{fdopen(descriptor, "rb")})
            return file;
    }
    close(descriptor);
    // Set last, because close may change errno and a successful fstat leaves no reason in it.
    errno = EINVAL;
    return nullptr;
}

// Repeats pread until the buffer is full: 100 bytes from offset 50 of a 120-byte file give 70,
// then 0 at the end, so the answer is 70.
size_t OS_readAt(std::FILE* file, uint64_t offset, std::span<uint8_t> buffer)
{
    size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t got = pread(fileno(file), buffer.data() + done, buffer.size() - done,
                                  static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

OS_File OS_openOutput(const std::string& name, const char* mode)
{
    if (name == "stdout")
        return OS_File(stdout);
    if (name == "stderr")
        return OS_File(stderr);
    return OS_fopen(name, mode);
}

OS_Status OS_readFile(const std::string& path, std::string& text)
{
    return readWholeFile(path, text);
}

OS_Status OS_readFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    return readWholeFile(path, bytes);
}

bool OS_write(std::FILE* file, std::string_view text)
{
    return text.empty() || std::fwrite(text.data(), text.size(), 1, file) == 1;
}

void OS_print(std::FILE* file, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const std::string text = OS_formatList(format, arguments);
    va_end(arguments);
    OS_write(file, text);
}

OS_Status OS_getFileSize(const std::string& path, uint32_t& size)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return OS_errorFromErrno();
    // 4294967295 bytes still fit; one more would become 0 in the cast.
    if (status.st_size > std::numeric_limits<uint32_t>::max())
        return kIoError;
    size = static_cast<uint32_t>(status.st_size);
    return kOk;
}

OS_Status OS_getFileModificationTime(const std::string& path, int64_t& seconds)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return OS_errorFromErrno();
    seconds = status.st_mtime;
    return kOk;
}
