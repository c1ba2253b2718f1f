#pragma once

#include "general/mp4/src/MP4Failure.h"
#include "general/mp4/src/atoms/MP4AtomRecord.h"

#include <memory>

/// An atom whose body is other atoms. It keeps all of them in order, to be written back; a kind points at
/// those that it uses.
class MP4ContainerAtom : public MP4AtomRecord {
public:
    /// A child that is refused, such as the second of a kind that may appear once, stays listed.
    MP4Status addAtom(MP4AtomPtr child) { return fileChild(m_atomList.append(std::move(child))); }

    /// The child that `place`, a member of this atom, points at; an empty one is added if there is none.
    template <class Kind>
    Kind& ensure(Kind*& place)
    {
        if (!place)
            place = &m_atomList.append(std::make_unique<Kind>());
        return *place;
    }

    [[nodiscard]] const MP4LinkedList<MP4AtomRecord>& atomList() const { return m_atomList; }

protected:
    using MP4AtomRecord::MP4AtomRecord;

    /// Points the one of `places` that is for the child's kind at it; kBadData if that one is taken.
    template <class... Kinds>
    static MP4Status fileOnce(MP4AtomRecord& child, Kinds*&... places)
    {
        return (claim(child, places) && ...) ? MP4Status::kOk : MP4_FAIL(kBadData);
    }

    void readBody(MP4BodyReader& in) override;
    void writeBody(MP4OutputStream& out) override { out.write(m_atomList); }

private:
    virtual MP4Status fileChild(MP4AtomRecord&) { return MP4Status::kOk; }

    template <class Kind>
    static bool claim(MP4AtomRecord& child, Kind*& place)
    {
        auto* const typed = dynamic_cast<Kind*>(&child);
        if (typed && !place)
            place = typed;
        return !typed || typed == place;
    }

    MP4LinkedList<MP4AtomRecord> m_atomList;
};
