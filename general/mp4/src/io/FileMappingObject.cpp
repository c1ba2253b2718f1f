/*
 * Gives the default behaviour of a source without a name: open accepts only an empty name, and
 * read copies from memory.
 */
#include "general/mp4/src/io/FileMappingObject.h"

#include "general/mp4/src/MP4Failure.h"

#include <cstring>

MP4Status FileMappingObject::open(std::string_view name)
{
    return name.empty() ? MP4Status::kOk : MP4_FAIL(kBadParameter);
}

bool FileMappingObject::read(uint32_t offset, std::span<uint8_t> buffer) const
{
    if (!m_data)
        return false;
    std::memcpy(buffer.data(), m_data + offset, buffer.size());
    return true;
}
