/*
 * Stores user data items in one list per type, beside a vector that remembers the order of the
 * types. Items that are read and items that are added both go through addAtom, which keeps the two
 * in step. Lookups take a 1-based index and copy out the body of items held as raw bytes.
 */
#include "general/mp4/src/atoms/UserDataAtom.h"

#include "general/mp4/src/MP4Failure.h"
#include "general/mp4/src/atoms/MP4Atoms.h"

#include <algorithm>

namespace {

MP4Status copyBody(const MP4AtomRecord* item, MP4Handle& data)
{
    if (!item)
        return MP4_FAIL(kBadParameter);
    const auto* const raw = dynamic_cast<const UnknownAtom*>(item);
    // An item that was parsed into a class of its own has no raw bytes to hand out.
    if (!raw)
        return MP4_FAIL(kInvalidMedia);
    data = raw->data;
    return MP4Status::kOk;
}

} // namespace

uint32_t UserDataAtom::addAtom(MP4AtomPtr item)
{
    // The lookup creates an empty list for a new type. The type must be noted before the append,
    // since an empty list is the sign that it is new; otherwise writeBody, which goes by m_types,
    // would leave the items out.
    Items& items = m_items[item->type()];
    if (items.count() == 0)
        m_types.push_back(item->type());
    items.append(std::move(item));
    return items.count();
}

uint32_t UserDataAtom::addUserData(MP4Bytes data, uint32_t type)
{
    MP4UUID uuid{};
    // For a 'uuid' item the leading bytes of the data are the UUID and only the rest becomes the
    // body. Data too short to hold one is kept whole, with a zero UUID.
    if (type == kUUIDAtomType && data.size() >= uuid.size()) {
        std::ranges::copy(data.first(uuid.size()), uuid.begin());
        data = data.subspan(uuid.size());
    }
    auto item = std::make_unique<UnknownAtom>(type, uuid);
    item->data.assign(data.begin(), data.end());
    return addAtom(std::move(item));
}

const UserDataAtom::Items& UserDataAtom::itemsOf(uint32_t type) const
{
    // A shared empty list stands for an absent type, so a lookup adds nothing to the map.
    static const Items kNone;
    const auto found = m_items.find(type);
    return found == m_items.end() ? kNone : found->second;
}

MP4Status UserDataAtom::getIndType(uint32_t index, uint32_t& type) const
{
    type = 0;
    if (index == 0 || index > getTypeCount())
        return MP4_FAIL(kBadParameter);
    type = m_types[index - 1];
    return MP4Status::kOk;
}

MP4Status UserDataAtom::getItem(MP4Handle& data, uint32_t type, uint32_t index) const
{
    return copyBody(itemsOf(type).get(index - 1), data);
}

uint32_t UserDataAtom::getUUIDEntryCount(const MP4UUID& uuid) const
{
    return static_cast<uint32_t>(std::ranges::count(itemsOf(kUUIDAtomType), uuid, &MP4AtomRecord::uuid));
}

MP4Status UserDataAtom::getUUIDItem(MP4Handle& data, const MP4UUID& uuid, uint32_t index) const
{
    uint32_t matches = 0;
    for (const MP4AtomPtr& item : itemsOf(kUUIDAtomType)) {
        // The count goes up only on a UUID match, so `index` counts among equal UUIDs, not among
        // all 'uuid' items. Index 0 matches nothing and ends in kBadParameter.
        if (item->uuid() == uuid && ++matches == index)
            return copyBody(item.get(), data);
    }
    return MP4_FAIL(kBadParameter);
}

void UserDataAtom::readBody(MP4BodyReader& in)
{
    while (in.hasMore()) {
        if (MP4AtomPtr item = MP4Atoms_readChild(in))
            addAtom(std::move(item));
    }
    MP4Atoms_finishChildren(in);
}

void UserDataAtom::writeBody(MP4OutputStream& out)
{
    // Items read in the order A, B, A are written as A, A, B.
    for (const uint32_t type : m_types)
        out.write(itemsOf(type));
}
