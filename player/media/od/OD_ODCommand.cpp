/*
 * Applies decoded object-descriptor commands to an OD_ODSet. Each execute looks its entries up by
 * ID, then changes the set or one descriptor in it. An entry that fails is logged and the loop
 * goes on, so a command can take partial effect.
 */
#include "player/media/od/OD_ODCommand.h"

#include "general/os/OS_Debug.h"
#include "player/media/od/OD_ODSet.h"

namespace {

OD_ObjectDescriptor* findTarget(OD_ODSet& set, uint16_t id)
{
    OD_ObjectDescriptor* od = set.findOD(id);
    if (!od)
        OS_LOG_ERROR(nullptr, "Failed to find OD %d", id);
    return od;
}

} // namespace

// An equal descriptor is left alone, so its address stays valid and no listener is told. A changed
// one is removed and appended: updating 1 in a set that holds 1, 2 gives 2, 1.
void OD_ODUpdateCommand::execute(OD_ODSet& set) const
{
    for (const OD_ObjectDescriptor& od : descriptors) {
        const OD_ObjectDescriptor* old = set.findOD(od.objectDescriptorID);
        if (old && old->equals(od))
            continue;

        OD_ObjectDescriptor copy;
        od.copyTo(copy);
        if (old && !set.removeOD(old))
            OS_LOG_WARNING(nullptr, "Failed to remove old OD %d while replacing with a new one",
                           od.objectDescriptorID);
        set.addOD(std::move(copy));
    }
}

void OD_ODRemoveCommand::execute(OD_ODSet& set) const
{
    for (const uint16_t id : ids) {
        // An unknown ID makes findOD return null, which removeOD answers with false.
        if (!set.removeOD(set.findOD(id)))
            OS_LOG_ERROR(nullptr, "Failed to remove OD %d", id);
    }
}

void OD_ESDUpdateCommand::execute(OD_ODSet& set) const
{
    OD_ObjectDescriptor* od = findTarget(set, objectDescriptorID);
    if (!od)
        return;
    for (const OD_ESDescriptor& esd : descriptors) {
        // The first of two entries with the same ES_ID wins here, whereas in an OD update the last
        // one does.
        if (od->findESD(esd.ES_ID))
            OS_LOG_WARNING(nullptr, "ESD %d already exists in OD %d, ignoring replacement", esd.ES_ID,
                           objectDescriptorID);
        else
            od->addESD(esd);
    }
}

void OD_ESDRemoveCommand::execute(OD_ODSet& set) const
{
    OD_ObjectDescriptor* od = findTarget(set, objectDescriptorID);
    if (!od)
        return;
    // Removing the last stream leaves the descriptor itself in the set.
    for (const uint16_t id : ids) {
        if (!od->removeESD(od->findESD(id)))
            OS_LOG_ERROR(nullptr, "Failed to remove ESD %d", id);
    }
}

void OD_IPMPDescrUpdateCommand::execute(OD_ODSet& set) const
{
    for (const OD_IPMPDescriptor& descriptor : descriptors) {
        const OD_IPMPDescriptor* old = set.findIPMPDescriptor(descriptor.IPMP_DescriptorID);
        if (old && old->equals(descriptor))
            continue;

        // A successful removal destroys `old`, so nothing below may read it.
        if (old && !set.removeIPMPDescriptor(old))
            OS_LOG_WARNING(nullptr, "Failed to remove old IPMPDescr %d while replacing with a new one",
                           descriptor.IPMP_DescriptorID);
        set.addIPMPDescriptor(descriptor);
    }
}

void OD_IPMPDescrRemoveCommand::execute(OD_ODSet& set) const
{
    for (const uint8_t id : ids) {
        if (!set.removeIPMPDescriptor(set.findIPMPDescriptor(id)))
            OS_LOG_ERROR(nullptr, "Failed to remove IPMPDescr %d", id);
    }
}

void OD_ODCommandList::execute(OD_ODSet& set) const
{
    // Order matters: a stream update may target a descriptor that an earlier command of the same
    // list adds.
    for (const auto& command : m_commands)
        command->execute(set);
}
