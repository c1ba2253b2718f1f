#pragma once

#include "player/media/od/OD_ObjectDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class OD_ODSet;

/// Hears of changes to an OD_ODSet. A removed descriptor has left the set but can still be read.
class OD_ODSetListener {
public:
    virtual ~OD_ODSetListener() = default;

    virtual void odAdded(OD_ODSet&, const OD_ObjectDescriptor&) {}
    virtual void odRemoved(OD_ODSet&, const OD_ObjectDescriptor&) {}
    virtual void ipmpAdded(OD_ODSet&, const OD_IPMPDescriptor&) {}
    virtual void ipmpRemoved(OD_ODSet&, const OD_IPMPDescriptor&) {}
};

/// The name scope of one media object: the object descriptors and IPMP descriptors that its
/// object-descriptor stream has delivered, in order of arrival.
///
/// The set owns its descriptors, each of which keeps its address until it is removed. Destroying the set
/// tells no listener. Used only by the thread that steps the media objects.
class OD_ODSet {
public:
    [[nodiscard]] size_t getODCount() const { return m_ods.size(); }
    /// Null past the end.
    [[nodiscard]] const OD_ObjectDescriptor* getOD(size_t index) const;
    [[nodiscard]] const OD_ObjectDescriptor* findOD(uint32_t id) const;
    [[nodiscard]] OD_ObjectDescriptor* findOD(uint32_t id);
    void addOD(OD_ObjectDescriptor od);
    /// Removes and destroys one of the set's own descriptors; false for any other pointer.
    bool removeOD(const OD_ObjectDescriptor* od);

    [[nodiscard]] const OD_IPMPDescriptor* findIPMPDescriptor(uint32_t id) const;
    void addIPMPDescriptor(OD_IPMPDescriptor descriptor);
    bool removeIPMPDescriptor(const OD_IPMPDescriptor* descriptor);

    /// The listener is borrowed until it is removed. Listeners are told in the order in which they came.
    void addListener(OD_ODSetListener& listener) { m_listeners.push_back(&listener); }
    bool removeListener(OD_ODSetListener& listener);

private:
    template <typename Descriptor>
    void notify(void (OD_ODSetListener::*event)(OD_ODSet&, const Descriptor&), const Descriptor& descriptor);

    std::vector<std::unique_ptr<OD_ObjectDescriptor>> m_ods;
    std::vector<std::unique_ptr<OD_IPMPDescriptor>> m_ipmpDescriptors;
    std::vector<OD_ODSetListener*> m_listeners;
};
