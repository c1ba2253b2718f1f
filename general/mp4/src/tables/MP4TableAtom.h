#pragma once

#include "general/mp4/src/atoms/MP4AtomRecord.h"

#include <cstdint>
#include <span>
#include <vector>

/// A count and that many entries, each a plain struct of 32-bit words. Values are taken as they come: it is
/// the lookups that have to cope with zeros and disorder.
template <class Entry>
class MP4TableAtom : public MP4FullAtomRecord {
public:
    [[nodiscard]] std::span<const Entry> entries() const { return m_entries; }
    [[nodiscard]] uint32_t getEntryCount() const { return static_cast<uint32_t>(m_entries.size()); }

protected:
    /// `wordNames` are for the dump, one for each word of an entry, and must be static.
    MP4TableAtom(uint32_t type, const char* name, std::span<const char* const> wordNames)
        : MP4FullAtomRecord(type, name), m_wordNames(wordNames)
    {}

    /// Brings whatever a kind derives from its entries up to date, from that entry on.
    virtual void reindexFrom(size_t) {}

    /// Appends an entry, after any change to the one before it.
    void append(const Entry& entry)
    {
        m_entries.push_back(entry);
        reindexFrom(m_entries.size() < 2 ? 0 : m_entries.size() - 2);
    }

    std::vector<Entry> m_entries;

private:
    void readBody(MP4BodyReader& in) final
    {
        m_entries = in.readTable<Entry>(in.read32("entryCount"), m_wordNames);
        reindexFrom(0);
    }

    void writeBody(MP4OutputStream& out) final
    {
        out.write32(getEntryCount());
        out.writeTable(entries());
    }

    std::span<const char* const> m_wordNames;
};
