#pragma once

#include "general/mp4/src/MP4Failure.h"
#include "general/mp4/src/atoms/MP4Atoms.h"

#include <memory>

/// A count and that many atoms of one family, which others name by their 1-based index. `Entry` says how they
/// are parsed: see MP4Atoms_parseAtomOfTypes for its `kAllowedTypes` and `kDefaultType`.
template <class Entry>
class MP4EntryListAtom : public MP4FullAtomRecord {
public:
    Entry& addEntry(std::unique_ptr<Entry> entry) { return m_entries.append(std::move(entry)); }
    [[nodiscard]] uint32_t getEntryCount() const { return m_entries.count(); }

    MP4Status getEntry(uint32_t index, Entry*& entry) const
    {
        entry = m_entries.get(index - 1);
        return entry ? MP4Status::kOk : MP4_FAIL(kBadParameter);
    }

protected:
    using MP4FullAtomRecord::MP4FullAtomRecord;

private:
    void readBody(MP4BodyReader& in) final
    {
        for (uint32_t left = in.read32("entryCount"); left > 0 && in.ok(); --left) {
            MP4AtomPtr child = MP4Atoms_readChild(in, Entry::kAllowedTypes, Entry::kDefaultType);
            if (auto entry = MP4_takeAs<Entry>(child))
                addEntry(std::move(entry));
            else if (child)
                in.check(MP4_FAIL(kInvalidMedia));
        }
        MP4Atoms_finishChildren(in);
    }

    void writeBody(MP4OutputStream& out) final
    {
        out.write32(m_entries.count());
        out.write(m_entries);
    }

    MP4LinkedList<Entry> m_entries;
};
