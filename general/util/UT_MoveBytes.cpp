#include "general/util/UT_MoveBytes.h"

#include "general/os/OS_Compiler.h"

#include <cstring>
#include <functional>

OS_TARGET_CLONES void UT_moveBytes(void* destination, const void* source, size_t size)
{
    auto* to = static_cast<std::byte*>(destination);
    const auto* from = static_cast<const std::byte*>(source);
    if (std::less{}(to, from + size) && std::less{}(from, to + size)) {
        std::memmove(to, from, size);
        return;
    }
    // Copies of a constant size become plain vector moves, which the compiler does not turn back into a call.
    constexpr size_t kBlock = 64;
    size_t done = 0;
    for (; done + kBlock <= size; done += kBlock)
        std::memcpy(to + done, from + done, kBlock);
    std::memcpy(to + done, from + done, size - done);
}
