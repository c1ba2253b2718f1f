/*
 * Looks up, removes, compares and copies the streams of an object descriptor. The streams are held
 * by value, so a pointer from getESD or findESD can become invalid when a stream is added or
 * removed.
 */
#include "player/media/od/OD_ObjectDescriptor.h"

#include <algorithm>

const OD_ESDescriptor* OD_ObjectDescriptor::getESD(size_t index) const
{
    return index < m_esds.size() ? &m_esds[index] : nullptr;
}

const OD_ESDescriptor* OD_ObjectDescriptor::findESD(uint32_t esId) const
{
    const auto found = std::ranges::find(m_esds, esId, &OD_ESDescriptor::ES_ID);
    return found != m_esds.end() ? &*found : nullptr;
}

bool OD_ObjectDescriptor::removeESD(const OD_ESDescriptor* esd)
{
    // Matches by address: a copy with equal contents is not removed, and null gives false.
    const auto found = std::ranges::find(m_esds, esd, [](const OD_ESDescriptor& own) { return &own; });
    if (found == m_esds.end())
        return false;
    m_esds.erase(found);
    return true;
}

// Order counts: the same streams in another order make the descriptors unequal. Profile levels
// matter only for initial descriptors.
bool OD_ObjectDescriptor::equals(const OD_ObjectDescriptor& other) const
{
    return isInitial == other.isInitial && objectDescriptorID == other.objectDescriptorID
           && (!isInitial || profileLevels == other.profileLevels) && m_url == other.m_url
           && m_ids == other.m_ids && std::ranges::equal(m_esds, other.m_esds, &OD_ESDescriptor::equals);
}

void OD_ObjectDescriptor::copyTo(OD_ObjectDescriptor& destination) const
{
    destination = *this;
    // A descriptor with a URL is copied without its streams and `m_ids`.
    if (m_url) {
        destination.m_esds.clear();
        destination.m_ids.clear();
    }
}
