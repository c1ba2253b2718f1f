/*
 * Gives sessions one way to read a description, whether it lies in the host's data or in a local
 * file. readAll learns the size first and checks it against the configured limit before it reads
 * anything.
 */
#include "player/dmif/DL_Source.h"

#include "general/os/OS_Config.h"
#include "general/os/OS_Debug.h"
#include "general/os/OS_File.h"
#include "general/util/UT_URL.h"

bool DL_HostData::read(uint32_t offset, std::span<uint8_t> buffer) const
{
    // A missing read function counts as a failed read.
    return readFunction
           && readFunction(context, offset, static_cast<uint32_t>(buffer.size()), buffer.data()) != 0;
}

OS_Status DL_Source::getPath(std::string& path) const
{
    auto local = UT_resolveURLToLocalPath(url);
    if (!local)
        return kBadURL;
    path = std::move(*local);
    return kOk;
}

namespace {

constexpr double kDescriptionLimitMegabytes = 16;
constexpr double kBytesPerMegabyte = 1 << 20;

OS_Status checkDescriptionSize(const std::string& name, uint32_t size)
{
    const double megabytes = OS_getConfigDouble("media.maxDescriptionFile", kDescriptionLimitMegabytes);
    // The limit itself still passes: with 16 MB, 16777216 bytes are accepted and 16777217 refused.
    if (static_cast<double>(size) <= megabytes * kBytesPerMegabyte)
        return kOk;
    OS_LOG_ERROR(nullptr, "%s is refused: %u bytes is more than media.maxDescriptionFile allows (%g MB)",
                 name.c_str(), size, megabytes);
    return kOutOfMemory;
}

} // namespace

OS_Status DL_Source::readAll(std::string& contents) const
{
    if (data) {
        // The check comes before the resize, so an oversized length claimed by the host never
        // leads to an allocation.
        OS_TRY(checkDescriptionSize(url, data->length));
        contents.resize(data->length);
        return data->read(0, {reinterpret_cast<uint8_t*>(contents.data()), contents.size()}) ? kOk : kIoError;
    }

    std::string path;
    OS_TRY(getPath(path));
    uint32_t size = 0;
    OS_TRY(OS_getFileSize(path, size));
    OS_TRY(checkDescriptionSize(path, size));
    return OS_readFile(path, contents);
}
