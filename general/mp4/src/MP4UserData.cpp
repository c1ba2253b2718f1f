/*
 * Gives access to the items of a user data atom, which may stand alone, from MP4UserData_new(), or
 * belong to a movie or a track. Items are grouped by type or by UUID and picked by an index within
 * their group. Types can be listed with MP4GetUserDataTypeCount() and MP4GetIndUserDataType(),
 * then counted and read one by one.
 */
#include "general/mp4/MP4Movies.h"

#include "general/mp4/src/MP4Failure.h"
#include "general/mp4/src/atoms/UserDataAtom.h"

MP4Status MP4UserData_new(std::unique_ptr<MP4UserData>& userData)
{
    return MP4_guarded([&] {
        userData = std::make_unique<UserDataAtom>();
        return MP4Status::kOk;
    });
}

MP4Status MP4AddUserData(MP4UserData& userData, MP4Bytes data, uint32_t type, uint32_t* index)
{
    // Type 0 names no group: it is refused here and in the functions that count or read by type.
    if (type == 0)
        return MP4_FAIL(kBadParameter);
    return MP4_guarded([&] {
        // The caller's index is written only once the item has been added, and may be null if the
        // place is of no interest.
        const uint32_t place = userData.addUserData(data, type);
        if (index)
            *index = place;
        return MP4Status::kOk;
    });
}

uint32_t MP4GetUserDataTypeCount(const MP4UserData& userData)
{
    return userData.getTypeCount();
}

MP4Status MP4GetIndUserDataType(const MP4UserData& userData, uint32_t typeIndex, uint32_t& type)
{
    return userData.getIndType(typeIndex, type);
}

MP4Status MP4GetUserDataTypeEntryCount(const MP4UserData& userData, uint32_t type, uint32_t& count)
{
    if (type == 0)
        return MP4_FAIL(kBadParameter);
    count = userData.getEntryCount(type);
    return MP4Status::kOk;
}

MP4Status MP4GetIndUserDataTypeItem(const MP4UserData& userData, MP4Handle& data, uint32_t type,
                                    uint32_t itemIndex)
{
    if (type == 0)
        return MP4_FAIL(kBadParameter);
    return MP4_guarded([&] { return userData.getItem(data, type, itemIndex); });
}

uint32_t MP4GetUserDataEntryCount(const MP4UserData& userData, const MP4UUID& uuid)
{
    return userData.getUUIDEntryCount(uuid);
}

MP4Status MP4GetIndUserDataItem(const MP4UserData& userData, MP4Handle& data, const MP4UUID& uuid,
                                uint32_t itemIndex)
{
    return MP4_guarded([&] { return userData.getUUIDItem(data, uuid, itemIndex); });
}
