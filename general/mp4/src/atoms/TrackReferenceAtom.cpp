/*
 * Maps track IDs to the 1-based places by which other data names them, with one child list per
 * reference type. addReference finds or makes the child for a type and then adds the ID to it,
 * while a map filled as children are filed serves the lookups.
 */
#include "general/mp4/src/atoms/TrackReferenceAtom.h"

#include <algorithm>
#include <array>

uint32_t TrackReferenceTypeAtom::addTrackID(uint32_t trackID)
{
    // A missing ID gives a place equal to the size, which is where push_back then puts it. With
    // {5, 9}, adding 9 returns 2, and adding 7 returns 3.
    const auto place = static_cast<uint32_t>(std::ranges::find(m_trackIDs, trackID) - m_trackIDs.begin());
    if (place == m_trackIDs.size())
        m_trackIDs.push_back(trackID);
    return place + 1;
}

void TrackReferenceTypeAtom::readBody(MP4BodyReader& in)
{
    // Only whole IDs are read: a remainder of 10 bytes gives two.
    m_trackIDs = in.readTable<uint32_t>(in.remainder() / sizeof(uint32_t), std::array{"trackIDs[i]"});
}

MP4Status TrackReferenceAtom::fileChild(MP4AtomRecord& child)
{
    // try_emplace ignores a type that is already present, so the first child of a type stays the
    // one that lookups find.
    m_firstOfType.try_emplace(child.type(), &child);
    return MP4Status::kOk;
}

MP4AtomRecord* TrackReferenceAtom::findAtomOfType(uint32_t type) const
{
    const auto found = m_firstOfType.find(type);
    return found != m_firstOfType.end() ? found->second : nullptr;
}

MP4Status TrackReferenceAtom::findReference(uint32_t type, TrackReferenceTypeAtom*& reference) const
{
    MP4AtomRecord* const child = findAtomOfType(type);
    reference = dynamic_cast<TrackReferenceTypeAtom*>(child);
    // The cast also gives null for a child of another class, so `child` is tested to tell that
    // case from a missing one.
    return child && !reference ? MP4_FAIL(kInvalidMedia) : MP4Status::kOk;
}

MP4Status TrackReferenceAtom::addReference(uint32_t type, uint32_t trackID, uint32_t& index)
{
    // Adding the child files it in the map, which is how findReference can find it just below.
    if (!findAtomOfType(type))
        MP4_TRY(addAtom(std::make_unique<TrackReferenceTypeAtom>(type)));
    TrackReferenceTypeAtom* reference = nullptr;
    MP4_TRY(findReference(type, reference));
    index = reference->addTrackID(trackID);
    return MP4Status::kOk;
}
