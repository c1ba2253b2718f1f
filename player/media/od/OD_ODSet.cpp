/*
 * Keeps the descriptors in order of arrival and tells the listeners of each one added or removed.
 * Additions are stored first and announced afterwards; removals leave the list first, so a
 * listener already sees the new state of the set.
 */
#include "player/media/od/OD_ODSet.h"

#include <algorithm>

namespace {

// Returns the oldest match. The field is compared at the full width of `id`, so looking for 65537
// does not find ID 1.
template <typename Descriptor, typename ID>
Descriptor* findByID(const std::vector<std::unique_ptr<Descriptor>>& list, ID Descriptor::*field, uint32_t id)
{
    const auto found = std::ranges::find(list, id, field);
    return found != list.end() ? found->get() : nullptr;
}

/// Takes the descriptor out of the list; null when it is not there.
template <typename Descriptor>
std::unique_ptr<Descriptor> take(std::vector<std::unique_ptr<Descriptor>>& list, const Descriptor* descriptor)
{
    // Compares addresses, not contents. Null matches nothing, so the result of a failed find can
    // be passed straight in.
    const auto found = std::ranges::find_if(list, [=](const auto& own) { return own.get() == descriptor; });
    if (found == list.end())
        return nullptr;
    auto taken = std::move(*found);
    list.erase(found);
    return taken;
}

} // namespace

template <typename Descriptor>
void OD_ODSet::notify(void (OD_ODSetListener::*event)(OD_ODSet&, const Descriptor&),
                      const Descriptor& descriptor)
{
    // NOLINTNEXTLINE(modernize-loop-convert): a listener may add another.
    for (size_t i = 0; i < m_listeners.size(); ++i)
        (m_listeners[i]->*event)(*this, descriptor);
}

const OD_ObjectDescriptor* OD_ODSet::getOD(size_t index) const
{
    return index < m_ods.size() ? m_ods[index].get() : nullptr;
}

const OD_ObjectDescriptor* OD_ODSet::findOD(uint32_t id) const
{
    return findByID(m_ods, &OD_ObjectDescriptor::objectDescriptorID, id);
}

OD_ObjectDescriptor* OD_ODSet::findOD(uint32_t id)
{
    return findByID(m_ods, &OD_ObjectDescriptor::objectDescriptorID, id);
}

// Does not look for an existing descriptor with the same ID; a caller that wants to replace one
// removes it first.
void OD_ODSet::addOD(OD_ObjectDescriptor od)
{
    m_ods.push_back(std::make_unique<OD_ObjectDescriptor>(std::move(od)));
    notify(&OD_ODSetListener::odAdded, *m_ods.back());
}

bool OD_ODSet::removeOD(const OD_ObjectDescriptor* od)
{
    // `removed` keeps the descriptor alive while the listeners read it, and destroys it on return.
    // Pointers to it are invalid from then on.
    const auto removed = take(m_ods, od);
    if (removed)
        notify(&OD_ODSetListener::odRemoved, *removed);
    return removed != nullptr;
}

const OD_IPMPDescriptor* OD_ODSet::findIPMPDescriptor(uint32_t id) const
{
    return findByID(m_ipmpDescriptors, &OD_IPMPDescriptor::IPMP_DescriptorID, id);
}

void OD_ODSet::addIPMPDescriptor(OD_IPMPDescriptor descriptor)
{
    m_ipmpDescriptors.push_back(std::make_unique<OD_IPMPDescriptor>(std::move(descriptor)));
    notify(&OD_ODSetListener::ipmpAdded, *m_ipmpDescriptors.back());
}

bool OD_ODSet::removeIPMPDescriptor(const OD_IPMPDescriptor* descriptor)
{
    const auto removed = take(m_ipmpDescriptors, descriptor);
    if (removed)
        notify(&OD_ODSetListener::ipmpRemoved, *removed);
    return removed != nullptr;
}

bool OD_ODSet::removeListener(OD_ODSetListener& listener)
{
    // A listener that was added twice is removed twice by one call.
    return std::erase(m_listeners, &listener) > 0;
}
