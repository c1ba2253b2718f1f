/*
 * Keeps one process-wide atomic total, raised by reserve and lowered when a share goes.
 */
#include "platform/sound/PL_SoundMemory.h"

#include <atomic>

namespace {

std::atomic<size_t> g_reservedBytes;

} // namespace

std::unique_ptr<PL_SoundMemory> PL_SoundMemory::reserve(size_t bytes)
{
    if (bytes > kMostForOneSound)
        return nullptr;
    auto share = std::make_unique<PL_SoundMemory>();
    share->m_bytes = bytes;
    // A refused share's destructor takes its bytes off again, so m_bytes must be set before this.
    if ((g_reservedBytes += bytes) > kMostForAllSounds)
        return nullptr;
    return share;
}

PL_SoundMemory::~PL_SoundMemory()
{
    g_reservedBytes -= m_bytes;
}
