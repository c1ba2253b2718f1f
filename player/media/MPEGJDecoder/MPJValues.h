#pragma once

// Between the fields of the scene graph and the MPEG-J library's values. Callers hold the scene's mutex.

#include "lumisto/mpegj.h"

class MPJScene;
class SG_Field;

/// A value that starts empty and releases what it comes to hold.
struct MPJOwnedValue : MPJValue {
    MPJOwnedValue() : MPJValue{} {}
    MPJOwnedValue(const MPJOwnedValue&) = delete;
    MPJOwnedValue& operator=(const MPJOwnedValue&) = delete;
    ~MPJOwnedValue() { MPJReleaseValue(this); }
};

/// Releases what the value held and fills it. Nodes get new handles of the bridge.
MPJStatus MPJReadField(MPJScene& bridge, const SG_Field& field, MPJValue& value);

/// Sets the field through its setter, so that routes and the presenter follow.
MPJStatus MPJWriteField(const MPJScene& bridge, SG_Field& field, const MPJValue& value);
