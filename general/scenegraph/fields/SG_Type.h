#pragma once

#include <cstddef>
#include <cstdint>

/// Field types, numbered as BIFS numbers them. A list's code is its element's code plus 32.
/// The three further kinds of each string type differ from it only in how they are coded.
enum class SG_Type : uint32_t {
    kSFBool = 0,
    kSFFloat = 1,
    kSFTime = 2,
    kSFInt32 = 3,
    kSFString = 4,
    kSFVec3f = 5,
    kSFVec2f = 6,
    kSFColor = 7,
    kSFRotation = 8,
    kSFImage = 9,
    kSFNode = 10,
    kSFURL = 11,
    kSFCommandBuffer = 12,
    kSFScript = 13,

    kMFBool = 32,
    kMFFloat = 33,
    kMFTime = 34,
    kMFInt32 = 35,
    kMFString = 36,
    kMFVec3f = 37,
    kMFVec2f = 38,
    kMFColor = 39,
    kMFRotation = 40,
    kMFImage = 41, ///< Has a name but no field class.
    kMFNode = 42,
    kMFURL = 43,
    kMFCommandBuffer = 44,
    kMFScript = 45,
};

enum class SG_Scope : uint8_t { kField = 0, kExposedField = 1, kEventIn = 2, kEventOut = 3 };

/// Folds the string kinds into `kSFString` and `kMFString`.
constexpr SG_Type SG_baseType(SG_Type type)
{
    if (type >= SG_Type::kSFURL && type <= SG_Type::kSFScript)
        return SG_Type::kSFString;
    if (type >= SG_Type::kMFURL && type <= SG_Type::kMFScript)
        return SG_Type::kMFString;
    return type;
}

constexpr bool SG_isListType(SG_Type type)
{
    return type >= SG_Type::kMFBool;
}

/// The single-value type of a list's elements.
constexpr SG_Type SG_elementType(SG_Type list)
{
    return SG_Type{static_cast<uint32_t>(list) - static_cast<uint32_t>(SG_Type::kMFBool)};
}

/// Whether a declaration of this scope carries a value: field and exposedField.
constexpr bool SG_hasValue(SG_Scope scope)
{
    return scope == SG_Scope::kField || scope == SG_Scope::kExposedField;
}

/// Whether a route may end at a field of this scope.
constexpr bool SG_receivesEvents(SG_Scope scope)
{
    return scope == SG_Scope::kEventIn || scope == SG_Scope::kExposedField;
}

/// Whether a route may start at a field of this scope.
constexpr bool SG_sendsEvents(SG_Scope scope)
{
    return scope == SG_Scope::kEventOut || scope == SG_Scope::kExposedField;
}

/// "SFBool" and so on, or "UNKNOWN TYPE". The name of `kSFRotation` ends in a blank.
const char* SG_getTypeName(SG_Type type);

/// "field", "exposedField", "eventIn", "eventOut" or "UNKNOWN SCOPE".
const char* SG_getScopeName(SG_Scope scope);

template <SG_Type Type, typename T>
class SG_SFScalar;
template <SG_Type Type, size_t Size>
class SG_SFVector;
template <SG_Type Type, typename T>
class SG_MFScalar;
template <SG_Type Type, size_t Size>
class SG_MFVector;

using SG_SFBool = SG_SFScalar<SG_Type::kSFBool, bool>;
using SG_SFFloat = SG_SFScalar<SG_Type::kSFFloat, float>;
using SG_SFTime = SG_SFScalar<SG_Type::kSFTime, double>;
using SG_SFInt32 = SG_SFScalar<SG_Type::kSFInt32, int32_t>;
using SG_SFVec2f = SG_SFVector<SG_Type::kSFVec2f, 2>;
using SG_SFVec3f = SG_SFVector<SG_Type::kSFVec3f, 3>;
using SG_SFColor = SG_SFVector<SG_Type::kSFColor, 3>;
using SG_SFRotation = SG_SFVector<SG_Type::kSFRotation, 4>;
class SG_SFString;
class SG_SFImage;
class SG_SFNode;

using SG_MFBool = SG_MFScalar<SG_Type::kMFBool, uint8_t>;
using SG_MFTime = SG_MFScalar<SG_Type::kMFTime, double>;
using SG_MFInt32 = SG_MFScalar<SG_Type::kMFInt32, int32_t>;
using SG_MFFloat = SG_MFVector<SG_Type::kMFFloat, 1>;
using SG_MFVec2f = SG_MFVector<SG_Type::kMFVec2f, 2>;
using SG_MFVec3f = SG_MFVector<SG_Type::kMFVec3f, 3>;
using SG_MFColor = SG_MFVector<SG_Type::kMFColor, 3>;
using SG_MFRotation = SG_MFVector<SG_Type::kMFRotation, 4>;
class SG_MFString;
class SG_MFNode;
