#pragma once

#include "general/scenegraph/fields/SG_Type.h"

#include <cstdint>
#include <limits>

/// The node data types of ISO/IEC 14496-1: the sets of node types that a field can hold. A node's type is
/// coded as its place in the set.
enum class BI_NDT : uint8_t {
    kWorld,
    k3D,
    k2D,
    kStreaming,
    kAppearance,
    kAudio,
    kBackground3D,
    kBackground2D,
    kGeometry,
    kColor,
    kTexture,
    kCoordinate,
    kCoordinate2D,
    kExpression,
    kFaceDefMesh,
    kFaceDefTables,
    kFaceDefTransform,
    kFAP,
    kFDP,
    kFIT,
    kFog,
    kFontStyle,
    kTop,
    kLineProperties,
    kMaterial,
    kNavigationInfo,
    kNormal,
    kTextureCoordinate,
    kTextureTransform,
    kViewpoint,
    kViseme,
    kBAP,
    kBDP,
    kBodyDefTable,
    kBodySegmentConnectionHint,
    kPerceptualParameter,
    kTemporal,
};

/// Quantisation and animation categories, which share their numbers.
enum class BI_Category : uint8_t {
    kNone,
    kPosition3D,
    kPosition2D,
    kDrawOrder,
    kColor,
    kTextureCoordinate,
    kAngle,
    kScale,
    kKey,
    kNormal,
    kRotation,
    kSize3D,
    kSize2D,
    kLinear,
    kIndex,
    kReserved,

    // What animation makes of two of them.
    kFloat = kScale,
    kBoundedFloat = kKey,
};

/// How one field of a node type is coded. The default is how any field is coded that no table lists.
struct BI_FieldCoding {
    static constexpr float kOpenBound = std::numeric_limits<float>::max();

    BI_Category quantCategory = BI_Category::kNone;
    BI_Category animCategory = BI_Category::kNone;
    float min = -kOpenBound;
    float max = kOpenBound;
    uint8_t bits = 0; ///< For `kLinear`, which does not take them from a QuantizationParameter.
    BI_NDT ndt = BI_NDT::kWorld;
};

/// The numbers in one value of the type, or in one element of a list of that type.
constexpr size_t BI_getComponentCount(SG_Type type)
{
    switch (SG_isListType(type) ? SG_elementType(type) : type) {
    case SG_Type::kSFVec2f: return 2;
    case SG_Type::kSFVec3f:
    case SG_Type::kSFColor: return 3;
    case SG_Type::kSFRotation: return 4;
    default: return 1;
    }
}
