/*
 * Supplies constant data: which node types belong to each node data type, and how the fields of
 * the built-in nodes are quantised, animated or filled with nodes. Types and fields are given as
 * text, and `BuiltinTables` in BI_BinaryTemplate.cpp resolves them to numbers when it is first
 * used. A field row applies one coding to every pair of its types and its fields. The codings are
 * put together from a few constexpr helpers and shared constants. The compiler checks none of the
 * names; a misspelt one shows up as a failed assertion when the tables are built.
 */
#include "codec/Common/bifs/coding/BI_CodingTables.h"

namespace {

using NDT = BI_NDT;
using Category = BI_Category;

// The order of the names is part of the stream format, since a type's code is its position among
// the row's types of the same version. If all five types of `kStreaming` belong to version 1, they
// have codes 1 to 5, and a name inserted in front moves each up by one. So do not sort the names:
// `k3D` has ProximitySensor2D before ProximitySensor. The order of the rows is free. Where a list
// spans several literals, each but the last must end in a space, or two names merge into one
// unknown name. `kWorld` has no row because `BuiltinTables` puts every type into it.
constexpr BI_NDTRow kNDTRows[] = {
    {NDT::k3D,
     "Anchor AnimationStream Background Background2D Billboard Collision ColorInterpolator Conditional "
     "CoordinateInterpolator CoordinateInterpolator2D CylinderSensor DirectionalLight DiscSensor Face Fog "
     "Form Group Inline LOD Layer2D Layer3D Layout ListeningPoint NavigationInfo NormalInterpolator "
     "OrderedGroup OrientationInterpolator PlaneSensor PlaneSensor2D PointLight PositionInterpolator "
     "PositionInterpolator2D ProximitySensor2D ProximitySensor QuantizationParameter ScalarInterpolator "
     "Script Shape Sound Sound2D SphereSensor SpotLight Switch TermCap TimeSensor TouchSensor Transform "
     "Transform2D Valuator Viewpoint VisibilitySensor WorldInfo "
     "AcousticScene Body DirectiveSound "
     "TemporalTransform TemporalGroup ServerCommand "
     "InputSensor MatteTexture MediaBuffer MediaControl MediaSensor"},
    {NDT::k2D,
     "Anchor AnimationStream Background2D ColorInterpolator Conditional CoordinateInterpolator2D DiscSensor "
     "Face Form Group Inline LOD Layer2D Layer3D Layout OrderedGroup PlaneSensor2D PositionInterpolator2D "
     "ProximitySensor2D QuantizationParameter ScalarInterpolator Script Shape Sound2D Switch TermCap "
     "TimeSensor TouchSensor Transform2D Valuator WorldInfo "
     "ApplicationWindow Body "
     "TemporalTransform TemporalGroup ServerCommand "
     "InputSensor MatteTexture MediaBuffer MediaControl MediaSensor"},
    {NDT::kStreaming, "AnimationStream AudioClip AudioSource Inline MovieTexture"},
    {NDT::kAppearance, "Appearance"},
    {NDT::kAudio, "AudioBuffer AudioClip AudioDelay AudioFX AudioMix AudioSource AudioSwitch"},
    {NDT::kBackground3D, "Background"},
    {NDT::kBackground2D, "Background2D"},
    {NDT::kGeometry,
     "Bitmap Box Circle Cone Curve2D Cylinder ElevationGrid Extrusion IndexedFaceSet IndexedFaceSet2D "
     "IndexedLineSet IndexedLineSet2D PointSet PointSet2D Rectangle Sphere Text Hierarchical3DMesh"},
    {NDT::kColor, "Color"},
    {NDT::kTexture,
     "CompositeTexture2D CompositeTexture3D ImageTexture MovieTexture PixelTexture MatteTexture"},
    {NDT::kCoordinate, "Coordinate"},
    {NDT::kCoordinate2D, "Coordinate2D"},
    {NDT::kExpression, "Expression"},
    {NDT::kFaceDefMesh, "FaceDefMesh"},
    {NDT::kFaceDefTables, "FaceDefTables"},
    {NDT::kFaceDefTransform, "FaceDefTransform"},
    {NDT::kFAP, "FAP"},
    {NDT::kFDP, "FDP"},
    {NDT::kFIT, "FIT"},
    {NDT::kFog, "Fog"},
    {NDT::kFontStyle, "FontStyle"},
    {NDT::kTop, "Group Layer2D Layer3D OrderedGroup"},
    {NDT::kLineProperties, "LineProperties"},
    {NDT::kMaterial, "Material Material2D AcousticMaterial MaterialKey"},
    {NDT::kNavigationInfo, "NavigationInfo"},
    {NDT::kNormal, "Normal"},
    {NDT::kTextureCoordinate, "TextureCoordinate"},
    {NDT::kTextureTransform, "TextureTransform"},
    {NDT::kViewpoint, "Viewpoint"},
    {NDT::kViseme, "Viseme"},
    {NDT::kBAP, "BAP"},
    {NDT::kBDP, "BDP"},
    {NDT::kBodyDefTable, "BodyDefTable"},
    {NDT::kBodySegmentConnectionHint, "BodySegmentConnectionHint"},
    {NDT::kPerceptualParameter, "PerceptualParameters"},
    {NDT::kTemporal, "TemporalTransform TemporalGroup"},
};

// The upper bound of codings that limit a value only from below.
constexpr float kOpen = BI_FieldCoding::kOpenBound;

// Sets nothing but the node data type. Since entering a row replaces a field's whole coding, a
// field cannot get its node data type from one row and its categories from another; the row
// entered last would win.
constexpr BI_FieldCoding holds(NDT ndt)
{
    return {.ndt = ndt};
}

// For whole numbers, with bounds that must fit the width. `integer(10, -1, 1022)` spans 1024
// values, one for each 10-bit code, and `integer(5, 0, 31)` fills its 32 codes likewise.
// `integer(3, 0, 5)` needs only six of eight.
constexpr BI_FieldCoding integer(uint8_t bits, float min, float max)
{
    // Positional, like the braces in the rows below: quantisation category, animation category,
    // min, max, bits. Reordering the members of `BI_FieldCoding` would change the meaning of them
    // all.
    return {Category::kLinear, Category::kNone, min, max, bits};
}

/// The same quantisation in a field that BIFS-Anim cannot reach.
constexpr BI_FieldCoding still(BI_FieldCoding coding)
{
    // Without an animation category, `addField` keeps the field out of the template's dyn subset,
    // which also renumbers the fields behind it. If the first of three animated fields becomes
    // still, the other two change from references 1 and 2 in 2 bits to 0 and 1 in 1 bit. The
    // parameter is a copy, so the shared constants stay as they are.
    coding.animCategory = Category::kNone;
    return coding;
}

// The first category applies to quantisation, the second to BIFS-Anim. Bounds that a constant does
// not give, as here, keep the defaults of `BI_FieldCoding`.
constexpr BI_FieldCoding kPoint3D{Category::kPosition3D, Category::kPosition3D};
constexpr BI_FieldCoding kPoint2D{Category::kPosition2D, Category::kPosition2D};
constexpr BI_FieldCoding kColor{Category::kColor, Category::kColor, 0, 1};
// For single numbers from 0 to 1, such as a transparency: quantised in the same category as a
// colour, but animated as one bounded float instead of a colour.
constexpr BI_FieldCoding kIntensity{Category::kColor, Category::kBoundedFloat, 0, 1};
// The upper bound is 2π in single precision, a full turn. Fields with a smaller range, such as
// `fieldOfView` up to π, spell out their own coding and are animated as a bounded float.
constexpr BI_FieldCoding kAngle{Category::kAngle, Category::kAngle, 0, 6.2831855F};
// 2D and 3D scales share one quantisation category; only the animation category tells them apart,
// so the two constants cannot stand in for each other in an animated field.
constexpr BI_FieldCoding kScale3D{Category::kScale, Category::kSize3D, 0, kOpen};
constexpr BI_FieldCoding kScale2D{Category::kScale, Category::kSize2D, 0, kOpen};
// Has no animation category of its own, so the rows use it without `still`.
constexpr BI_FieldCoding kKey{Category::kKey, Category::kNone, 0, 1};
constexpr BI_FieldCoding kNormal{Category::kNormal, Category::kNormal};
constexpr BI_FieldCoding kRotation{Category::kRotation, Category::kRotation};
// Quantised as a size but animated as a single float, which suits a radius or a distance. Fields
// with several components, such as the `size` of a Box, use it only through `still`, which drops
// the float category. The animated `size` of VisibilitySensor spells out a coding with `kSize3D`
// for both.
constexpr BI_FieldCoding kLength3D{Category::kSize3D, Category::kFloat, 0, kOpen};
constexpr BI_FieldCoding kLength2D{Category::kSize2D, Category::kFloat, 0, kOpen};
// The lower bound of -1 keeps that value within the range for the fields that use it, such as the
// `size` of a Layer2D. The `size` of a Rectangle starts at 0 and therefore has a coding of its
// own.
constexpr BI_FieldCoding kExtent2D{Category::kSize2D, Category::kSize2D, -1, kOpen};
// Has no quantisation category; the field is only given a way to be animated.
constexpr BI_FieldCoding kFloat{Category::kNone, Category::kFloat};
// Unlike `integer`, this sets no width, so `bits` keeps its default.
constexpr BI_FieldCoding kIndex{Category::kIndex, Category::kNone, 0, kOpen};

// All three fields take the same kind of node and so need the same node data type. Every type in a
// row that uses this list must declare all three, because `enter` asserts on a name it cannot
// find. The row for AudioBuffer names `children` alone.
constexpr std::string_view kChildren = "addChildren removeChildren children";

// Entered after the unconfirmed rows, so a row here overrides one there for the same type and
// field. Each row stands for all its combinations: the first one, with three types and three
// fields, sets nine codings. Within the table, too, a later row would replace an earlier one for
// the same field, so the order matters only where rows overlap.
constexpr BI_FieldRow kConfirmedRows[] = {
    {"Group OrderedGroup Transform", kChildren, holds(NDT::k3D)},
    {"Transform2D", kChildren, holds(NDT::k2D)},
    {"AudioSwitch", kChildren, holds(NDT::kAudio)},
    {"Shape", "appearance", holds(NDT::kAppearance)},
    {"Shape", "geometry", holds(NDT::kGeometry)},
    {"Appearance", "texture", holds(NDT::kTexture)},
    {"Material2D", "lineProps", holds(NDT::kLineProperties)},
    {"IndexedFaceSet2D", "color", holds(NDT::kColor)},
    {"IndexedFaceSet2D", "coord", holds(NDT::kCoordinate2D)},
    {"IndexedFaceSet2D", "texCoord", holds(NDT::kTextureCoordinate)},
    {"Sound2D", "source", holds(NDT::kAudio)},

    {"Transform", "center translation", kPoint3D},
    {"Transform", "rotation scaleOrientation", kRotation},
    {"Transform", "scale", kScale3D},
    {"Transform2D", "center translation", kPoint2D},
    {"Transform2D", "rotationAngle scaleOrientation", kAngle},
    {"Transform2D", "scale", kScale2D},
    {"Material2D", "emissiveColor", kColor},
    {"Material2D", "transparency", kIntensity},
    {"IndexedFaceSet2D", "colorIndex coordIndex texCoordIndex", kIndex},
    {"AudioSwitch", "whichChoice", integer(1, 0, 1)},
    {"AudioSwitch", "numChan phaseGroup", integer(8, 0, 255)},
    {"PositionInterpolator2D", "key", kKey},
    {"PositionInterpolator2D", "keyValue", still(kPoint2D)},
    {"QuantizationParameter",
     "position3DNbBits position2DNbBits drawOrderNbBits colorNbBits textureCoordinateNbBits angleNbBits "
     "scaleNbBits keyNbBits normalNbBits sizeNbBits",
     integer(5, 0, 31)},
};

// No stream has tested these rows. A wrong node data type breaks every stream that uses the field; a wrong
// category matters only under a QuantizationParameter or in BIFS-Anim. Move a row up once it is proven.
constexpr BI_FieldRow kUnconfirmedRows[] = {
    // Fields that hold nodes. No set fits "viewport", which is therefore left open to all.
    {"Anchor Billboard Collision CompositeTexture3D Layer3D TemporalTransform", kChildren, holds(NDT::k3D)},
    {"CompositeTexture2D Form Layer2D Layout", kChildren, holds(NDT::k2D)},
    {"AudioDelay AudioFX AudioMix AudioSource", kChildren, holds(NDT::kAudio)},
    {"AudioBuffer", "children", holds(NDT::kAudio)},
    {"TemporalGroup", kChildren, holds(NDT::kTemporal)},
    {"Switch", "choice", holds(NDT::k3D)},
    {"LOD", "level", holds(NDT::k3D)},
    {"Collision", "proxy", holds(NDT::k3D)},
    {"Appearance", "material", holds(NDT::kMaterial)},
    {"Appearance", "textureTransform", holds(NDT::kTextureTransform)},
    {"MatteTexture", "surfaceA surfaceB alphaSurface", holds(NDT::kTexture)},
    {"Text", "fontStyle", holds(NDT::kFontStyle)},
    {"Curve2D", "point", holds(NDT::kCoordinate2D)},
    {"IndexedLineSet2D PointSet2D", "coord", holds(NDT::kCoordinate2D)},
    {"IndexedFaceSet IndexedLineSet PointSet", "coord", holds(NDT::kCoordinate)},
    {"ElevationGrid IndexedFaceSet IndexedLineSet IndexedLineSet2D PointSet PointSet2D", "color",
     holds(NDT::kColor)},
    {"ElevationGrid IndexedFaceSet", "normal", holds(NDT::kNormal)},
    {"ElevationGrid IndexedFaceSet", "texCoord", holds(NDT::kTextureCoordinate)},
    {"CompositeTexture2D Layer2D", "background", holds(NDT::kBackground2D)},
    {"CompositeTexture3D Layer3D", "background", holds(NDT::kBackground3D)},
    {"CompositeTexture3D Layer3D", "fog", holds(NDT::kFog)},
    {"CompositeTexture3D Layer3D", "navigationInfo", holds(NDT::kNavigationInfo)},
    {"CompositeTexture3D Layer3D", "viewpoint", holds(NDT::kViewpoint)},
    {"DirectiveSound Sound", "source", holds(NDT::kAudio)},
    {"DirectiveSound", "perceptualParameters", holds(NDT::kPerceptualParameter)},
    {"Face", "fap", holds(NDT::kFAP)},
    {"Face", "fdp", holds(NDT::kFDP)},
    {"Face", "fit", holds(NDT::kFIT)},
    {"Face", "ttsSource", holds(NDT::kAudio)},
    {"Face", "renderedFace", holds(NDT::k3D)},
    {"FaceDefMesh FaceDefTransform", "faceSceneGraphNode", holds(NDT::k3D)},
    {"FaceDefTables", "faceDefMesh", holds(NDT::kFaceDefMesh)},
    {"FaceDefTables", "faceDefTransform", holds(NDT::kFaceDefTransform)},
    {"FAP", "viseme", holds(NDT::kViseme)},
    {"FAP", "expression", holds(NDT::kExpression)},
    {"FDP", "featurePointsCoord", holds(NDT::kCoordinate)},
    {"FDP", "textureCoord", holds(NDT::kTextureCoordinate)},
    {"FDP", "faceDefTables", holds(NDT::kFaceDefTables)},
    {"FDP", "faceSceneGraph", holds(NDT::k3D)},
    {"Body", "bdp", holds(NDT::kBDP)},
    {"Body", "bap", holds(NDT::kBAP)},
    {"Body", "renderedBody", holds(NDT::k3D)},
    {"BDP", "bodyDefTables", holds(NDT::kBodyDefTable)},
    {"BDP", "bodySceneGraph", holds(NDT::k3D)},

    // 2D grouping and geometry.
    {"OrderedGroup", "order", {Category::kDrawOrder, Category::kNone, 0, kOpen}},
    {"Switch", "whichChoice", integer(10, -1, 1022)},
    {"ApplicationWindow Form Layer2D Layer3D Layout", "size", kExtent2D},
    {"Form", "groups groupsIndex", integer(10, -1, 1022)},
    {"Layout", "spacing scrollRate", kFloat},
    {"Bitmap", "scale", kExtent2D},
    {"Circle", "radius", kLength2D},
    {"Rectangle", "size", {Category::kSize2D, Category::kPosition2D, 0, kOpen}},
    {"Coordinate2D", "point", kPoint2D},
    {"Curve2D", "fineness", kFloat},
    {"Curve2D", "type", integer(2, 0, 3)},
    {"IndexedLineSet IndexedLineSet2D", "colorIndex coordIndex", kIndex},
    {"Text", "length maxExtent", kLength3D},
    {"FontStyle", "size spacing", still(kLength3D)},

    // Appearance.
    {"Background2D", "backColor", kColor},
    {"Color DirectionalLight Fog PointLight SpotLight", "color", kColor},
    {"LineProperties", "lineColor", kColor},
    {"LineProperties", "lineStyle", integer(3, 0, 5)},
    {"LineProperties", "width", kLength2D},
    {"AcousticMaterial Material", "diffuseColor emissiveColor specularColor", kColor},
    {"AcousticMaterial Material", "ambientIntensity shininess transparency", kIntensity},
    {"MaterialKey", "keyColor", kColor},
    {"MaterialKey", "lowThreshold highThreshold transparency", kIntensity},
    {"CompositeTexture2D CompositeTexture3D", "pixelWidth pixelHeight", integer(16, 0, 65535)},
    {"TextureCoordinate", "point", {Category::kTextureCoordinate, Category::kPosition2D}},
    {"TextureTransform", "center translation", kPoint2D},
    {"TextureTransform", "rotation", kAngle},
    {"TextureTransform", "scale", kScale2D},

    // Interpolators and sensors.
    {"ColorInterpolator CoordinateInterpolator CoordinateInterpolator2D NormalInterpolator "
     "OrientationInterpolator PositionInterpolator ScalarInterpolator",
     "key", kKey},
    {"ColorInterpolator", "keyValue", still(kColor)},
    {"CoordinateInterpolator2D", "keyValue", still(kPoint2D)},
    {"CoordinateInterpolator PositionInterpolator", "keyValue", still(kPoint3D)},
    {"NormalInterpolator", "keyValue", still(kNormal)},
    {"OrientationInterpolator", "keyValue", still(kRotation)},
    {"DiscSensor", "maxAngle minAngle offset", kAngle},
    {"PlaneSensor2D", "maxPosition minPosition offset", kPoint2D},
    {"ProximitySensor2D", "center", kPoint2D},
    {"ProximitySensor2D", "size", still(kExtent2D)},
    {"CylinderSensor", "diskAngle maxAngle minAngle offset", still(kAngle)},
    {"PlaneSensor", "maxPosition minPosition", still(kPoint2D)},
    {"PlaneSensor", "offset", still(kPoint3D)},
    {"LOD ProximitySensor", "center", still(kPoint3D)},
    {"SphereSensor", "offset", still(kRotation)},
    {"VisibilitySensor", "center", kPoint3D},
    {"VisibilitySensor", "size", {Category::kSize3D, Category::kSize3D, 0, kOpen}},
    {"TermCap", "capability", integer(7, 0, 127)},

    // Sound and timed media.
    {"AnimationStream AudioSource MovieTexture", "speed", kFloat},
    {"AudioBuffer AudioClip AudioSource", "pitch", kFloat},
    {"AudioBuffer AudioDelay AudioFX AudioMix AudioSource", "numChan phaseGroup", integer(8, 0, 255)},
    {"AudioFX", "params", kFloat},
    {"AudioMix", "numInputs", integer(8, 1, 255)},
    {"AudioMix", "matrix", kFloat},
    {"DirectiveSound Sound Sound2D", "intensity", {Category::kColor, Category::kFloat, 0, 1}},
    {"Sound2D", "location", kPoint2D},
    {"Sound", "direction", still(kNormal)},
    {"Sound", "maxBack maxFront minBack minFront", kLength3D},
    {"Sound", "priority", still(kIntensity)},
    {"AcousticScene", "center", still(kPoint3D)},
    {"AcousticScene", "Size", still(kLength3D)},
    {"AcousticScene", "reverbLevel", kFloat},
    {"PerceptualParameters",
     "sourcePresence sourceWarmth sourceBrilliance roomPresence runningReverberance envelopment "
     "lateReverberance heavyness liveness omniDirectivity directFilterGains inputFilterGains refDistance "
     "freqLow freqHigh",
     kFloat},

    // 3D geometry, lights and viewing.
    {"Box ProximitySensor", "size", still(kLength3D)},
    {"Cone", "bottomRadius height", still(kLength3D)},
    {"Cylinder", "height radius", still(kLength3D)},
    {"Sphere", "radius", still(kLength3D)},
    {"Coordinate", "point", kPoint3D},
    {"Normal", "vector", kNormal},
    {"IndexedFaceSet", "colorIndex coordIndex normalIndex texCoordIndex", kIndex},
    {"ElevationGrid Extrusion IndexedFaceSet", "creaseAngle", still(kAngle)},
    {"ElevationGrid", "height", {Category::kSize3D, Category::kFloat}},
    {"ElevationGrid", "xSpacing zSpacing", still(kLength3D)},
    {"Extrusion", "crossSection", still(kPoint2D)},
    {"Extrusion", "orientation", still(kRotation)},
    {"Extrusion", "scale", still(kScale2D)},
    {"Extrusion", "spine", still(kPoint3D)},
    {"Billboard", "axisOfRotation", kNormal},
    {"LOD", "range", still(kLength3D)},
    {"Background", "groundColor skyColor", kColor},
    {"Background", "groundAngle", {Category::kAngle, Category::kBoundedFloat, 0, 1.5707964F}},
    {"Background", "skyAngle", {Category::kAngle, Category::kBoundedFloat, 0, 3.1415927F}},
    {"Fog", "visibilityRange", kLength3D},
    {"DirectionalLight PointLight SpotLight", "ambientIntensity intensity", kIntensity},
    {"DirectionalLight DirectiveSound SpotLight", "direction", kNormal},
    {"DirectiveSound PointLight Sound SpotLight", "location", kPoint3D},
    {"PointLight SpotLight", "attenuation", {Category::kSize3D, Category::kPosition3D, 0, kOpen}},
    {"PointLight SpotLight", "radius", kLength3D},
    {"SpotLight", "beamWidth cutOffAngle", {Category::kAngle, Category::kBoundedFloat, 0, 1.5707964F}},
    {"ListeningPoint Viewpoint", "orientation", kRotation},
    {"ListeningPoint Viewpoint", "position", kPoint3D},
    {"Viewpoint", "fieldOfView", {Category::kAngle, Category::kBoundedFloat, 0, 3.1415927F}},
    {"NavigationInfo", "avatarSize", still(kLength3D)},
    {"NavigationInfo", "visibilityLimit", kLength3D},

    // Faces.
    {"Expression", "expression_select1 expression_select2", integer(5, 0, 31)},
    {"Expression", "expression_intensity1 expression_intensity2", integer(6, 0, 63)},
    {"Viseme", "viseme_select1 viseme_select2", integer(5, 0, 31)},
    {"Viseme", "viseme_blend", integer(6, 0, 63)},
    {"FaceDefTables", "fapID", integer(7, 1, 68)},
    {"FaceDefTables", "highLevelSelect", integer(6, 1, 64)},
    {"FaceDefTransform", "rotationDef", still(kRotation)},
    {"FaceDefTransform", "scaleDef", still(kScale3D)},
    {"FaceDefTransform", "translationDef", still(kPoint3D)},
};

} // namespace

// The span refers to a constant array that lives as long as the program, so callers may keep it.
// The same holds for the two functions below.
std::span<const BI_NDTRow> BI_getNDTRows()
{
    return kNDTRows;
}

// Must be entered last to take precedence; `BuiltinTables::makeTemplates` sees to that.
std::span<const BI_FieldRow> BI_getConfirmedFieldRows()
{
    return kConfirmedRows;
}

// Entered first, as the base that the confirmed rows override. A field that neither table names
// keeps a default `BI_FieldCoding`. When a row moves to the confirmed table, the result stays the
// same unless another row names the same field. Changing a category between none and some other
// value in the second place does more than alter the coding of that field: it adds the field to
// the animated ones or removes it, and so shifts the references of those behind it.
std::span<const BI_FieldRow> BI_getUnconfirmedFieldRows()
{
    return kUnconfirmedRows;
}
