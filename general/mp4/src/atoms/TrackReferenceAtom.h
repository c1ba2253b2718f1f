#pragma once

#include "general/mp4/src/atoms/MP4ContainerAtom.h"

#include <cstdint>
#include <map>
#include <vector>

/// The tracks that a track refers to in one way, which is the atom's type. Others name an entry by its
/// 1-based place, so entries never move.
class TrackReferenceTypeAtom final : public MP4AtomRecord {
public:
    explicit TrackReferenceTypeAtom(uint32_t type) : MP4AtomRecord(type, "track reference type") {}

    [[nodiscard]] MP4Words trackIDs() const { return m_trackIDs; }

    /// Gives the ID's place, appending it only if it is new.
    uint32_t addTrackID(uint32_t trackID);

private:
    void readBody(MP4BodyReader& in) override;
    void writeBody(MP4OutputStream& out) override { out.writeTable(trackIDs()); }

    std::vector<uint32_t> m_trackIDs;
};

class TrackReferenceAtom final : public MP4ContainerAtom {
public:
    TrackReferenceAtom() : MP4ContainerAtom(MP4FourCC("tref"), "track reference") {}

    [[nodiscard]] MP4AtomRecord* findAtomOfType(uint32_t type) const;

    /// Null in `reference` when there is no child of that type. kInvalidMedia when there is one of a type
    /// that the library only keeps as bytes, such as 'chap'.
    MP4Status findReference(uint32_t type, TrackReferenceTypeAtom*& reference) const;

    /// `index` receives the ID's place in the reference of that type, which is made if need be.
    MP4Status addReference(uint32_t type, uint32_t trackID, uint32_t& index);

private:
    MP4Status fileChild(MP4AtomRecord& child) override;

    std::map<uint32_t, MP4AtomRecord*> m_firstOfType;
};
