/*
 * Gives the text names of field types and scopes as string literals, which the caller must not
 * free. The parser finds types and scopes by comparing its tokens with these same names, so
 * changing a spelling here changes which declarations it accepts.
 */
#include "general/scenegraph/fields/SG_Type.h"

const char* SG_getTypeName(SG_Type type)
{
    // kSFURL, kSFCommandBuffer and kSFScript thus all give "SFString", and the exact kind can't be
    // recovered from the name.
    switch (SG_baseType(type)) {
    case SG_Type::kSFBool: return "SFBool";
    case SG_Type::kSFFloat: return "SFFloat";
    case SG_Type::kSFTime: return "SFTime";
    case SG_Type::kSFInt32: return "SFInt32";
    case SG_Type::kSFString: return "SFString";
    case SG_Type::kSFVec3f: return "SFVec3f";
    case SG_Type::kSFVec2f: return "SFVec2f";
    case SG_Type::kSFColor: return "SFColor";
    // findType trims the blank before comparing, as a token "SFRotation" would not match
    // otherwise.
    case SG_Type::kSFRotation: return "SFRotation ";
    case SG_Type::kSFImage: return "SFImage";
    case SG_Type::kSFNode: return "SFNode";
    case SG_Type::kMFBool: return "MFBool";
    case SG_Type::kMFFloat: return "MFFloat";
    case SG_Type::kMFTime: return "MFTime";
    case SG_Type::kMFInt32: return "MFInt32";
    case SG_Type::kMFString: return "MFString";
    case SG_Type::kMFVec3f: return "MFVec3f";
    case SG_Type::kMFVec2f: return "MFVec2f";
    case SG_Type::kMFColor: return "MFColor";
    case SG_Type::kMFRotation: return "MFRotation";
    case SG_Type::kMFImage: return "MFImage";
    case SG_Type::kMFNode: return "MFNode";
    // Reached for codes in the gap between the single and the list types, such as 14.
    default: return "UNKNOWN TYPE";
    }
}

const char* SG_getScopeName(SG_Scope scope)
{
    switch (scope) {
    case SG_Scope::kField: return "field";
    case SG_Scope::kExposedField: return "exposedField";
    case SG_Scope::kEventIn: return "eventIn";
    case SG_Scope::kEventOut: return "eventOut";
    }
    return "UNKNOWN SCOPE";
}
