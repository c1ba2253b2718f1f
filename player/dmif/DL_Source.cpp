#include "player/dmif/DL_Source.h"

#include "general/os/OS_File.h"
#include "general/util/UT_URL.h"

bool DL_HostData::read(uint32_t offset, std::span<uint8_t> buffer) const
{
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

OS_Status DL_Source::readAll(std::string& contents) const
{
    if (data) {
        contents.resize(data->length);
        return data->read(0, {reinterpret_cast<uint8_t*>(contents.data()), contents.size()}) ? kOk : kIoError;
    }

    std::string path;
    OS_TRY(getPath(path));
    return OS_readFile(path, contents);
}
