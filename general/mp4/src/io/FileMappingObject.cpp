#include "general/mp4/src/io/FileMappingObject.h"

#include "general/mp4/src/MP4Failure.h"

MP4Status FileMappingObject::open(std::string_view name)
{
    return name.empty() ? MP4Status::kOk : MP4_FAIL(kBadParameter);
}
