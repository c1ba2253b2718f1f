#pragma once

#include "general/mp4/src/atoms/MP4AtomRecord.h"

#include <cstdint>
#include <map>
#include <vector>

/// Free-form items of a movie or track. They are kept, and written, grouped by type in the order in which the
/// types first appeared. Indexes count from 1.
class UserDataAtom final : public MP4AtomRecord {
public:
    UserDataAtom() : MP4AtomRecord(MP4FourCC("udta"), "user data") {}

    /// Both give the item's index among its type.
    uint32_t addAtom(MP4AtomPtr item);
    uint32_t addUserData(MP4Bytes data, uint32_t type);

    [[nodiscard]] uint32_t getTypeCount() const { return static_cast<uint32_t>(m_types.size()); }
    MP4Status getIndType(uint32_t index, uint32_t& type) const;

    [[nodiscard]] uint32_t getEntryCount(uint32_t type) const { return itemsOf(type).count(); }
    MP4Status getItem(MP4Handle& data, uint32_t type, uint32_t index) const;

    [[nodiscard]] uint32_t getUUIDEntryCount(const MP4UUID& uuid) const;
    MP4Status getUUIDItem(MP4Handle& data, const MP4UUID& uuid, uint32_t index) const;

private:
    using Items = MP4LinkedList<MP4AtomRecord>;

    [[nodiscard]] const Items& itemsOf(uint32_t type) const;
    void readBody(MP4BodyReader& in) override;
    void writeBody(MP4OutputStream& out) override;

    std::vector<uint32_t> m_types;
    std::map<uint32_t, Items> m_items;
};

class CopyrightAtom final : public MP4FullAtomRecord {
public:
    CopyrightAtom() : MP4FullAtomRecord(MP4FourCC("cprt"), "copyright") {}

    uint32_t packedLanguageCode = 0;
    MP4Handle notice;

private:
    void codeFields(MP4FieldCoder& io) override { io.field16(packedLanguageCode, "packedLanguageCode"); }
    void readBody(MP4BodyReader& in) override { in.rest(notice, "notice"); }
    void writeBody(MP4OutputStream& out) override { out.writeText(MP4_textOf(notice)); }
};
