// The data of SG_NodeTypeTable.

#include "general/scenegraph/SG_NodeTypeTable.h"

namespace {

using enum SG_Scope;
using enum SG_Type;
using Field = SG_FieldDeclaration;

/// A face or body animation parameter, which starts as "not set".
constexpr Field parameter(std::string_view name)
{
    // When makeField() reads the text "I" it becomes the largest value of the integer type,
    // 2147483647 for 32 bits, so a parameter that nobody has set differs from one that was set to
    // 0.
    return {kExposedField, kSFInt32, name, "I"};
}

// clang-format off
constexpr Field kAnchor[] = {
    {kEventIn, kMFNode, "addChildren"}, {kEventIn, kMFNode, "removeChildren"},
    {kExposedField, kMFNode, "children"}, {kExposedField, kSFString, "description"},
    {kExposedField, kMFString, "parameter"}, {kExposedField, kMFURL, "url"},
};
// A field's position, counted from 0, is its slot in the node: "loop" is slot 0 and "isActive"
// slot 6. "loop" has no default text and so keeps what its class starts with, while "speed" is set
// to 1.
constexpr Field kAnimationStream[] = {
    {kExposedField, kSFBool, "loop"}, {kExposedField, kSFFloat, "speed", "1.0"},
    {kExposedField, kSFTime, "startTime", "0"}, {kExposedField, kSFTime, "stopTime", "0"},
    {kExposedField, kMFURL, "url"}, {kEventOut, kSFTime, "duration_changed"},
    {kEventOut, kSFBool, "isActive"},
};
// Node fields carry no default text. No node class is among those that makeField() passes to
// setDefaultOfAny(), so a text here would be logged as skipped.
constexpr Field kAppearance[] = {
    {kExposedField, kSFNode, "material"}, {kExposedField, kSFNode, "texture"},
    {kExposedField, kSFNode, "textureTransform"},
};
// Has "children" in slot 4 but no "addChildren" or "removeChildren", unlike kAudioDelay. The text
// "1" of "phaseGroup" makes a list with one entry. "numChan" is exposed here and a plain field in
// the audio tables from kAudioDelay to kAudioSwitch.
constexpr Field kAudioBuffer[] = {
    {kExposedField, kSFBool, "loop"}, {kExposedField, kSFFloat, "pitch", "1"},
    {kExposedField, kSFTime, "startTime", "0"}, {kExposedField, kSFTime, "stopTime", "0"},
    {kExposedField, kMFNode, "children"}, {kExposedField, kSFInt32, "numChan", "1"},
    {kExposedField, kMFInt32, "phaseGroup", "1"}, {kField, kSFFloat, "length", "0.0"},
    {kEventOut, kSFTime, "duration_changed"}, {kEventOut, kSFBool, "isActive"},
};
// The leading "description" moves everything down by one against kAudioBuffer: "startTime" is slot
// 3 here and slot 2 there. Slot numbers therefore mean nothing without the node type.
constexpr Field kAudioClip[] = {
    {kExposedField, kSFString, "description"}, {kExposedField, kSFBool, "loop"},
    {kExposedField, kSFFloat, "pitch", "1.0"}, {kExposedField, kSFTime, "startTime", "0"},
    {kExposedField, kSFTime, "stopTime", "0"}, {kExposedField, kMFURL, "url"},
    {kEventOut, kSFTime, "duration_changed"}, {kEventOut, kSFBool, "isActive"},
};
// "phaseGroup" has no text here, so its list stays as the class makes it, whereas kAudioBuffer
// fills it with a single 1.
constexpr Field kAudioDelay[] = {
    {kEventIn, kMFNode, "addChildren"}, {kEventIn, kMFNode, "removeChildren"},
    {kExposedField, kMFNode, "children"}, {kExposedField, kSFTime, "delay", "0"},
    {kField, kSFInt32, "numChan", "1"}, {kField, kMFInt32, "phaseGroup"},
};
// A default for "orch" or "score" could be one word at most, because setDefault() for a single
// string reads up to the first space.
constexpr Field kAudioFX[] = {
    {kEventIn, kMFNode, "addChildren"}, {kEventIn, kMFNode, "removeChildren"},
    {kExposedField, kMFNode, "children"}, {kExposedField, kSFString, "orch"},
    {kExposedField, kSFString, "score"}, {kExposedField, kMFFloat, "params"},
    {kField, kSFInt32, "numChan", "1"}, {kField, kMFInt32, "phaseGroup"},
};
// "matrix" is a flat list of floats; its shape is not recorded here and has to come from the other
// fields or from the reader.
constexpr Field kAudioMix[] = {
    {kEventIn, kMFNode, "addChildren"}, {kEventIn, kMFNode, "removeChildren"},
    {kExposedField, kMFNode, "children"}, {kExposedField, kSFInt32, "numInputs", "1"},
    {kExposedField, kMFFloat, "matrix"}, {kField, kSFInt32, "numChan", "1"}, {kField, kMFInt32, "phaseGroup"},
};
// The closing pair "numChan" and "phaseGroup" is in slots 8 and 9 here, but in 4 and 5 in
// kAudioDelay and in 6 and 7 in kAudioFX.
constexpr Field kAudioSource[] = {
    {kEventIn, kMFNode, "addChildren"}, {kEventIn, kMFNode, "removeChildren"},
    {kExposedField, kMFNode, "children"}, {kExposedField, kMFURL, "url"},
    {kExposedField, kSFFloat, "pitch", "1"}, {kExposedField, kSFFloat, "speed", "1"},
    {kExposedField, kSFTime, "startTime", "0"}, {kExposedField, kSFTime, "stopTime", "0"},
    {kField, kSFInt32, "numChan", "1"}, {kField, kMFInt32, "phaseGroup"},
};
// "whichChoice" is a list here, so several children can be named at once. The field of that name
// in kSwitch is a single number that starts at -1.
constexpr Field kAudioSwitch[] = {
    {kEventIn, kMFNode, "addChildren"}, {kEventIn, kMFNode, "removeChildren"},
    {kExposedField, kMFNode, "children"}, {kExposedField, kMFInt32, "whichChoice"},
    {kField, kSFInt32, "numChan", "1"}, {kField, kMFInt32, "phaseGroup"},
};
// The text "0,0,0" gives "skyColor" a list with one black colour, while "groundColor" has no text.
// The binding events stand at both ends, "set_bind" in slot 0 and "isBound" in slot 11.
constexpr Field kBackground[] = {
    {kEventIn, kSFBool, "set_bind"}, {kExposedField, kMFFloat, "groundAngle"},
    {kExposedField, kMFColor, "groundColor"}, {kExposedField, kMFURL, "backUrl"},
    {kExposedField, kMFURL, "bottomUrl"}, {kExposedField, kMFURL, "frontUrl"},
    {kExposedField, kMFURL, "leftUrl"}, {kExposedField, kMFURL, "rightUrl"},
    {kExposedField, kMFURL, "topUrl"}, {kExposedField, kMFFloat, "skyAngle"},
    {kExposedField, kMFColor, "skyColor", "0,0,0"}, {kEventOut, kSFBool, "isBound"},
};
// "backColor" is a single colour, so its "0,0,0" is read by the overload for vectors, not by the
// one for lists that serves "skyColor" in kBackground.
constexpr Field kBackground2D[] = {
    {kEventIn, kSFBool, "set_bind"}, {kExposedField, kSFColor, "backColor", "0,0,0"},
    {kExposedField, kMFURL, "url"}, {kEventOut, kSFBool, "isBound"},
};
// The text "0,1,0" is split at the commas into x 0, y 1 and z 0, which makes the y axis the
// default axis.
constexpr Field kBillboard[] = {
    {kEventIn, kMFNode, "addChildren"}, {kEventIn, kMFNode, "removeChildren"},
    {kExposedField, kMFNode, "children"}, {kExposedField, kSFVec3f, "axisOfRotation", "0,1,0"},
};
// Both parts of "scale" become the number -1. The minus is simply part of the number; takeNumber()
// gives a special meaning to the whole items "I" and "-I" alone.
constexpr Field kBitmap[] = {
    {kExposedField, kSFVec2f, "scale", "-1,-1"},
};
// "size" is a plain field and so takes and sends no events, unlike the exposed "size" of
// kRectangle.
constexpr Field kBox[] = {
    {kField, kSFVec3f, "size", "2,2,2"},
};
// "radius" is exposed here but a plain field in kSphere. BIFS depends on the scope, so the two
// must not be brought into line.
constexpr Field kCircle[] = {
    {kExposedField, kSFFloat, "radius", "1"},
};
// "collide" is on by default because its text is exactly "TRUE"; "true" or "1" would switch it
// off. "proxy" is a plain field between the exposed ones and the output.
constexpr Field kCollision[] = {
    {kEventIn, kMFNode, "addChildren"}, {kEventIn, kMFNode, "removeChildren"},
    {kExposedField, kMFNode, "children"}, {kExposedField, kSFBool, "collide", "TRUE"},
    {kField, kSFNode, "proxy"}, {kEventOut, kSFTime, "collideTime"},
};
// One list of colours, without a default text. Were there one, it would be written as a flat run
// of numbers, three to a colour.
constexpr Field kColor[] = {
    {kExposedField, kMFColor, "color"},
};
// The interpolator tables share one order: the fraction in slot 0, the keys in 1, the key values
// in 2 and the result in 3. Here the result is one colour, picked out of a list of them.
constexpr Field kColorInterpolator[] = {
    {kEventIn, kSFFloat, "set_fraction"}, {kExposedField, kMFFloat, "key"},
    {kExposedField, kMFColor, "keyValue"}, {kEventOut, kSFColor, "value_changed"},
};
// Both pixel sizes start at -1, which no real size can be, so a reader has to test for it before
// using them as dimensions.
constexpr Field kCompositeTexture2D[] = {
    {kEventIn, kMFNode, "addChildren"}, {kEventIn, kMFNode, "removeChildren"},
    {kExposedField, kMFNode, "children"}, {kExposedField, kSFInt32, "pixelWidth", "-1"},
    {kExposedField, kSFInt32, "pixelHeight", "-1"}, {kExposedField, kSFNode, "background"},
    {kExposedField, kSFNode, "viewport"},
};
// Slots 0 to 5 agree with kCompositeTexture2D. From slot 6 on they part: "fog" stands here where
// the other has "viewport".
constexpr Field kCompositeTexture3D[] = {
    {kEventIn, kMFNode, "addChildren"}, {kEventIn, kMFNode, "removeChildren"},
    {kExposedField, kMFNode, "children"}, {kExposedField, kSFInt32, "pixelWidth", "-1"},
    {kExposedField, kSFInt32, "pixelHeight", "-1"}, {kExposedField, kSFNode, "background"},
    {kExposedField, kSFNode, "fog"}, {kExposedField, kSFNode, "navigationInfo"},
    {kExposedField, kSFNode, "viewpoint"},
};
// "buffer" holds commands, and its class is not among those that can take a default text. The two
// inputs come first, so "buffer" is slot 2 and "isActive" slot 3.
constexpr Field kConditional[] = {
    {kEventIn, kSFBool, "activate"}, {kEventIn, kSFBool, "reverseActivate"},
    {kExposedField, kSFCommandBuffer, "buffer"}, {kEventOut, kSFBool, "isActive"},
};
// All four are plain fields. "bottom" comes last, in slot 3, while kCylinder has it in slot 0. A
// default cone has radius 1 and height 2, with both of its surfaces present.
constexpr Field kCone[] = {
    {kField, kSFFloat, "bottomRadius", "1"}, {kField, kSFFloat, "height", "2"},
    {kField, kSFBool, "side", "TRUE"}, {kField, kSFBool, "bottom", "TRUE"},
};
// Points of three floats each. kCoordinate2D has a field of the same name in the same slot but
// with pairs, so a reader has to go by the field's type, not by its name.
constexpr Field kCoordinate[] = {
    {kExposedField, kMFVec3f, "point"},
};
// Two floats to a point: a list of 8 numbers holds 4 points here, but would not divide evenly
// among the triples of kCoordinate.
constexpr Field kCoordinate2D[] = {
    {kExposedField, kMFVec2f, "point"},
};
// The result is itself a list, since each key stands for a whole set of points. "keyValue" holds
// these sets one after another: 2 keys and 6 points make sets of 3.
constexpr Field kCoordinateInterpolator[] = {
    {kEventIn, kSFFloat, "set_fraction"}, {kExposedField, kMFFloat, "key"},
    {kExposedField, kMFVec3f, "keyValue"}, {kEventOut, kMFVec3f, "value_changed"},
};
// As in the 3D table, the sets lie end to end in "keyValue", here as pairs: 2 keys and 8 points
// give a result of 4 points.
constexpr Field kCoordinateInterpolator2D[] = {
    {kEventIn, kSFFloat, "set_fraction"}, {kExposedField, kMFFloat, "key"},
    {kExposedField, kMFVec2f, "keyValue"}, {kEventOut, kMFVec2f, "value_changed"},
};
// "point" is a node that holds the points, not the list itself. "type" is a list without a default
// text, while "fineness" starts halfway between 0 and 1.
constexpr Field kCurve2D[] = {
    {kExposedField, kSFNode, "point"}, {kExposedField, kSFFloat, "fineness", "0.5"},
    {kExposedField, kMFInt32, "type"},
};
// The order is not by kind: the flags are in slots 0, 3 and 4, with height and radius between
// them. All three flags start as true, which gives a closed cylinder.
constexpr Field kCylinder[] = {
    {kField, kSFBool, "bottom", "TRUE"}, {kField, kSFFloat, "height", "2"}, {kField, kSFFloat, "radius", "1"},
    {kField, kSFBool, "side", "TRUE"}, {kField, kSFBool, "top", "TRUE"},
};
// "diskAngle" is in radians, and 0.262 is about 15 degrees. "maxAngle" starts at -1, below
// "minAngle" at 0, which in VRML means that the rotation is not limited.
constexpr Field kCylinderSensor[] = {
    {kExposedField, kSFBool, "autoOffset", "TRUE"}, {kExposedField, kSFFloat, "diskAngle", "0.262"},
    {kExposedField, kSFBool, "enabled", "TRUE"}, {kExposedField, kSFFloat, "maxAngle", "-1"},
    {kExposedField, kSFFloat, "minAngle", "0"}, {kExposedField, kSFFloat, "offset", "0"},
    {kEventOut, kSFBool, "isActive"}, {kEventOut, kSFRotation, "rotation_changed"},
    {kEventOut, kSFVec3f, "trackPoint_changed"},
};
// "direction" starts along the negative z axis. "ambientIntensity" is 0 and "intensity" 1, so the
// default light is direct light alone, in white.
constexpr Field kDirectionalLight[] = {
    {kExposedField, kSFFloat, "ambientIntensity", "0"}, {kExposedField, kSFColor, "color", "1,1,1"},
    {kExposedField, kSFVec3f, "direction", "0,0,-1"}, {kExposedField, kSFFloat, "intensity", "1"},
    {kExposedField, kSFBool, "on", "TRUE"},
};
// Both angles start at -1 here, whereas kCylinderSensor has "minAngle" at 0. The sensor works in a
// plane, so "rotation_changed" is a single float and "trackPoint_changed" a pair.
constexpr Field kDiscSensor[] = {
    {kExposedField, kSFBool, "autoOffset", "TRUE"}, {kExposedField, kSFBool, "enabled", "TRUE"},
    {kExposedField, kSFFloat, "maxAngle", "-1"}, {kExposedField, kSFFloat, "minAngle", "-1"},
    {kExposedField, kSFFloat, "offset", "0"}, {kEventOut, kSFBool, "isActive"},
    {kEventOut, kSFFloat, "rotation_changed"}, {kEventOut, kSFVec2f, "trackPoint_changed"},
};
// Heights arrive as an event through "set_height" in slot 0 but are kept in the plain field
// "height" in slot 4. Both dimensions start at 0, which matches the list without a default: a grid
// of 0 by 0 points needs no heights.
constexpr Field kElevationGrid[] = {
    {kEventIn, kMFFloat, "set_height"}, {kExposedField, kSFNode, "color"}, {kExposedField, kSFNode, "normal"},
    {kExposedField, kSFNode, "texCoord"}, {kField, kMFFloat, "height"}, {kField, kSFBool, "ccw", "TRUE"},
    {kField, kSFBool, "colorPerVertex", "TRUE"}, {kField, kSFFloat, "creaseAngle", "0.0"},
    {kField, kSFBool, "normalPerVertex", "TRUE"}, {kField, kSFBool, "solid", "TRUE"},
    {kField, kSFInt32, "xDimension", "0"}, {kField, kSFFloat, "xSpacing", "1.0"},
    {kField, kSFInt32, "zDimension", "0"}, {kField, kSFFloat, "zSpacing", "1.0"},
};
// The selects and intensities start at a real 0. They are written out instead of using
// parameter(), which would start them at the "not set" value.
constexpr Field kExpression[] = {
    {kExposedField, kSFInt32, "expression_select1", "0"},
    {kExposedField, kSFInt32, "expression_intensity1", "0"},
    {kExposedField, kSFInt32, "expression_select2", "0"},
    {kExposedField, kSFInt32, "expression_intensity2", "0"}, {kExposedField, kSFBool, "init_face"},
    {kExposedField, kSFBool, "expression_def"},
};
// The ten numbers of "crossSection" are five pairs: (1,1), (1,-1), (-1,-1), (-1,1) and (1,1)
// again, a closed square with sides of 2. "spine" holds two points, (0,0,0) and (0,1,0), so by
// default the square is swept one unit up the y axis. One scale and one orientation serve for both
// points.
constexpr Field kExtrusion[] = {
    {kEventIn, kMFVec2f, "set_crossSection"}, {kEventIn, kMFRotation, "set_orientation"},
    {kEventIn, kMFVec2f, "set_scale"}, {kEventIn, kMFVec3f, "set_spine"},
    {kField, kSFBool, "beginCap", "TRUE"}, {kField, kSFBool, "ccw", "TRUE"},
    {kField, kSFBool, "convex", "TRUE"}, {kField, kSFFloat, "creaseAngle", "0.0"},
    {kField, kMFVec2f, "crossSection", "1,1,1,-1,-1,-1,-1,1,1,1"}, {kField, kSFBool, "endCap", "TRUE"},
    {kField, kMFRotation, "orientation", "0,0,1,0"}, {kField, kMFVec2f, "scale", "1,1"},
    {kField, kSFBool, "solid", "TRUE"}, {kField, kMFVec3f, "spine", "0,0,0,0,1,0"},
};
// Four single nodes, then a list in slot 4. The parameters, "fap", come before the definition,
// "fdp"; kBody has its matching pair the other way round.
constexpr Field kFace[] = {
    {kExposedField, kSFNode, "fap"}, {kExposedField, kSFNode, "fdp"}, {kExposedField, kSFNode, "fit"},
    {kExposedField, kSFNode, "ttsSource"}, {kExposedField, kMFNode, "renderedFace"},
};
// Four plain fields without any default text. A new node therefore describes no mesh change until
// a scene fills them in.
constexpr Field kFaceDefMesh[] = {
    {kField, kSFNode, "faceSceneGraphNode"}, {kField, kMFInt32, "intervalBorders"},
    {kField, kMFInt32, "coordIndex"}, {kField, kMFVec3f, "displacements"},
};
// The two numbers are plain fields and start at 1; the two node lists after them are exposed.
constexpr Field kFaceDefTables[] = {
    {kField, kSFInt32, "fapID", "1"}, {kField, kSFInt32, "highLevelSelect", "1"},
    {kExposedField, kMFNode, "faceDefMesh"}, {kExposedField, kMFNode, "faceDefTransform"},
};
// The defaults describe no change at all: a turn of 0 about the axis (0,0,1), a scale of 1 on each
// axis and a shift of 0.
constexpr Field kFaceDefTransform[] = {
    {kField, kSFNode, "faceSceneGraphNode"}, {kField, kSFInt32, "fieldId", "1"},
    {kField, kSFRotation, "rotationDef", "0,0,1,0"}, {kField, kSFVec3f, "scaleDef", "1,1,1"},
    {kField, kSFVec3f, "translationDef", "0,0,0"},
};
// Two nodes come first, so the numbers begin with "open_jaw" in slot 2 and "lower_t_midlip" in
// slot 3. They all go through parameter() and start as "not set". A row put in between would move
// every later parameter to a wrong address.
constexpr Field kFAP[] = {
    {kExposedField, kSFNode, "viseme"}, {kExposedField, kSFNode, "expression"}, parameter("open_jaw"),
    parameter("lower_t_midlip"), parameter("raise_b_midlip"), parameter("stretch_l_corner"),
    parameter("stretch_r_corner"), parameter("lower_t_lip_lm"), parameter("lower_t_lip_rm"),
    parameter("lower_b_lip_lm"), parameter("lower_b_lip_rm"), parameter("raise_l_cornerlip"),
    parameter("raise_r_cornerlip"), parameter("thrust_jaw"), parameter("shift_jaw"), parameter("push_b_lip"),
    parameter("push_t_lip"), parameter("depress_chin"), parameter("close_t_l_eyelid"),
    parameter("close_t_r_eyelid"), parameter("close_b_l_eyelid"), parameter("close_b_r_eyelid"),
    parameter("yaw_l_eyeball"), parameter("yaw_r_eyeball"), parameter("pitch_l_eyeball"),
    parameter("pitch_r_eyeball"), parameter("thrust_l_eyeball"), parameter("thrust_r_eyeball"),
    parameter("dilate_l_pupil"), parameter("dilate_r_pupil"), parameter("raise_l_i_eyebrow"),
    parameter("raise_r_i_eyebrow"), parameter("raise_l_m_eyebrow"), parameter("raise_r_m_eyebrow"),
    parameter("raise_l_o_eyebrow"), parameter("raise_r_o_eyebrow"), parameter("squeeze_l_eyebrow"),
    parameter("squeeze_r_eyebrow"), parameter("puff_l_cheek"), parameter("puff_r_cheek"),
    parameter("lift_l_cheek"), parameter("lift_r_cheek"), parameter("shift_tongue_tip"),
    parameter("raise_tongue_tip"), parameter("thrust_tongue_tip"), parameter("raise_tongue"),
    parameter("tongue_roll"), parameter("head_pitch"), parameter("head_yaw"), parameter("head_roll"),
    parameter("lower_t_midlip_o"), parameter("raise_b_midlip_o"), parameter("stretch_l_cornerlip"),
    parameter("stretch_r_cornerlip"), parameter("lower_t_lip_lm_o"), parameter("lower_t_lip_rm_o"),
    parameter("raise_b_lip_lm_o"), parameter("raise_b_lip_rm_o"), parameter("raise_l_cornerlip_o"),
    parameter("raise_r_cornerlip_o"), parameter("stretch_l_nose"), parameter("stretch_r_nose"),
    parameter("raise_nose"), parameter("bend_nose"), parameter("raise_l_ear"), parameter("raise_r_ear"),
    parameter("pull_l_ear"), parameter("pull_r_ear"),
};
// "useOrthoTexture", in slot 4, is the one plain field; the four before it are exposed. It has no
// text and so starts as its class does.
constexpr Field kFDP[] = {
    {kExposedField, kSFNode, "featurePointsCoord"}, {kExposedField, kSFNode, "textureCoord"},
    {kExposedField, kMFNode, "faceDefTables"}, {kExposedField, kMFNode, "faceSceneGraph"},
    {kField, kSFBool, "useOrthoTexture"},
};
// Seven integer lists, then two float lists for the coefficients in slots 7 and 8. They are
// parallel flat lists, and nothing in the table ties their lengths together.
constexpr Field kFIT[] = {
    {kExposedField, kMFInt32, "FAPs"}, {kExposedField, kMFInt32, "Graph"},
    {kExposedField, kMFInt32, "numeratorExp"}, {kExposedField, kMFInt32, "denominatorExp"},
    {kExposedField, kMFInt32, "numeratorImpulse"}, {kExposedField, kMFInt32, "numeratorTerms"},
    {kExposedField, kMFInt32, "denominatorTerms"}, {kExposedField, kMFFloat, "numeratorCoefs"},
    {kExposedField, kMFFloat, "denominatorCoefs"},
};
// The binding input comes after the exposed fields, in slot 3, and not in slot 0 as in
// kBackground, kViewpoint and kNavigationInfo.
constexpr Field kFog[] = {
    {kExposedField, kSFColor, "color", "1,1,1"}, {kExposedField, kSFString, "fogType", "LINEAR"},
    {kExposedField, kSFFloat, "visibilityRange", "0"}, {kEventIn, kSFBool, "set_bind"},
    {kEventOut, kSFBool, "isBound"},
};
// "family" and "justify" are lists, so "SERIF" and "BEGIN" each make a list with one string.
// "style" is a single string and is read by the other overload, up to a space.
constexpr Field kFontStyle[] = {
    {kField, kMFString, "family", "SERIF"}, {kField, kSFBool, "horizontal", "TRUE"},
    {kField, kMFString, "justify", "BEGIN"}, {kField, kSFString, "language"},
    {kField, kSFBool, "leftToRight", "TRUE"}, {kField, kSFFloat, "size", "1.0"},
    {kField, kSFFloat, "spacing", "1.0"}, {kField, kSFString, "style", "PLAIN"},
    {kField, kSFBool, "topToBottom", "TRUE"},
};
// "groupsIndex" relates by name to "groups" in slot 4, yet stands in slot 6, behind "constraints".
// "size" starts at -1 in both directions.
constexpr Field kForm[] = {
    {kEventIn, kMFNode, "addChildren"}, {kEventIn, kMFNode, "removeChildren"},
    {kExposedField, kMFNode, "children"}, {kExposedField, kSFVec2f, "size", "-1,-1"},
    {kExposedField, kMFInt32, "groups"}, {kExposedField, kMFString, "constraints"},
    {kExposedField, kMFInt32, "groupsIndex"},
};
// This trio opens many of the other tables, with "children" in slot 2. It is no general rule: in
// kTransform "center" takes slot 2 and "children" moves to 3.
constexpr Field kGroup[] = {
    {kEventIn, kMFNode, "addChildren"}, {kEventIn, kMFNode, "removeChildren"},
    {kExposedField, kMFNode, "children"},
};
// The repeat flags are plain fields here, in slots 1 and 2. kPixelTexture has them in the same
// slots, while in kMovieTexture they are 5 and 6.
constexpr Field kImageTexture[] = {
    {kExposedField, kMFURL, "url"}, {kField, kSFBool, "repeatS", "TRUE"},
    {kField, kSFBool, "repeatT", "TRUE"},
};
// Each of the four index lists appears twice: as an input in slots 0 to 3, and as a plain field
// further down, with "colorIndex" in 9, "coordIndex" in 12, "normalIndex" in 14 and
// "texCoordIndex" in 17. A new value that arrives at the input has to be carried over to its
// field.
constexpr Field kIndexedFaceSet[] = {
    {kEventIn, kMFInt32, "set_colorIndex"}, {kEventIn, kMFInt32, "set_coordIndex"},
    {kEventIn, kMFInt32, "set_normalIndex"}, {kEventIn, kMFInt32, "set_texCoordIndex"},
    {kExposedField, kSFNode, "color"}, {kExposedField, kSFNode, "coord"}, {kExposedField, kSFNode, "normal"},
    {kExposedField, kSFNode, "texCoord"}, {kField, kSFBool, "ccw", "TRUE"}, {kField, kMFInt32, "colorIndex"},
    {kField, kSFBool, "colorPerVertex", "TRUE"}, {kField, kSFBool, "convex", "TRUE"},
    {kField, kMFInt32, "coordIndex"}, {kField, kSFFloat, "creaseAngle", "0.0"},
    {kField, kMFInt32, "normalIndex"}, {kField, kSFBool, "normalPerVertex", "TRUE"},
    {kField, kSFBool, "solid", "TRUE"}, {kField, kMFInt32, "texCoordIndex"},
};
// Without the normals, "ccw", "creaseAngle" and "solid" of the 3D table the slots close up:
// "coordIndex" is 9 here and 12 there, and "texCoordIndex" is 10 instead of 17.
constexpr Field kIndexedFaceSet2D[] = {
    {kEventIn, kMFInt32, "set_colorIndex"}, {kEventIn, kMFInt32, "set_coordIndex"},
    {kEventIn, kMFInt32, "set_texCoordIndex"}, {kExposedField, kSFNode, "color"},
    {kExposedField, kSFNode, "coord"}, {kExposedField, kSFNode, "texCoord"}, {kField, kMFInt32, "colorIndex"},
    {kField, kSFBool, "colorPerVertex", "TRUE"}, {kField, kSFBool, "convex", "TRUE"},
    {kField, kMFInt32, "coordIndex"}, {kField, kMFInt32, "texCoordIndex"},
};
// The inputs in slots 0 and 1 belong to the plain index lists in slots 4 and 6. With
// "colorPerVertex" on, colours go with the points, otherwise with whole lines.
constexpr Field kIndexedLineSet[] = {
    {kEventIn, kMFInt32, "set_colorIndex"}, {kEventIn, kMFInt32, "set_coordIndex"},
    {kExposedField, kSFNode, "color"}, {kExposedField, kSFNode, "coord"}, {kField, kMFInt32, "colorIndex"},
    {kField, kSFBool, "colorPerVertex", "TRUE"}, {kField, kMFInt32, "coordIndex"},
};
// Row for row the same as kIndexedLineSet, so the slots agree too. The two are still separate
// arrays, and a change to one does not reach the other.
constexpr Field kIndexedLineSet2D[] = {
    {kEventIn, kMFInt32, "set_colorIndex"}, {kEventIn, kMFInt32, "set_coordIndex"},
    {kExposedField, kSFNode, "color"}, {kExposedField, kSFNode, "coord"}, {kField, kMFInt32, "colorIndex"},
    {kField, kSFBool, "colorPerVertex", "TRUE"}, {kField, kMFInt32, "coordIndex"},
};
// Like the other "url" fields in these tables it has no default text, so a new node refers to
// nothing until the scene gives it an address.
constexpr Field kInline[] = {
    {kExposedField, kMFURL, "url"},
};
// "range" holds distances measured from "center". Both are plain fields, while the list of levels
// in slot 0 is exposed.
constexpr Field kLOD[] = {
    {kExposedField, kMFNode, "level"}, {kField, kSFVec3f, "center", "0,0,0"}, {kField, kMFFloat, "range"},
};
// "size" is -1 by -1 until the scene sets it. The last two slots hold single nodes, "background"
// in 4 and "viewport" in 5.
constexpr Field kLayer2D[] = {
    {kEventIn, kMFNode, "addChildren"}, {kEventIn, kMFNode, "removeChildren"},
    {kExposedField, kMFNode, "children"}, {kExposedField, kSFVec2f, "size", "-1,-1"},
    {kExposedField, kSFNode, "background"}, {kExposedField, kSFNode, "viewport"},
};
// Agrees with kLayer2D up to "background" in slot 4. After that come "fog", "navigationInfo" and
// "viewpoint" in place of the one "viewport".
constexpr Field kLayer3D[] = {
    {kEventIn, kMFNode, "addChildren"}, {kEventIn, kMFNode, "removeChildren"},
    {kExposedField, kMFNode, "children"}, {kExposedField, kSFVec2f, "size", "-1,-1"},
    {kExposedField, kSFNode, "background"}, {kExposedField, kSFNode, "fog"},
    {kExposedField, kSFNode, "navigationInfo"}, {kExposedField, kSFNode, "viewpoint"},
};
// "scrollRate" starts at 0, so nothing scrolls by default, although "scrollVertical" is on. The
// flags "horizontal", "leftToRight" and "topToBottom" start as in kFontStyle but are exposed here,
// so they can change while the scene runs.
constexpr Field kLayout[] = {
    {kEventIn, kMFNode, "addChildren"}, {kEventIn, kMFNode, "removeChildren"},
    {kExposedField, kMFNode, "children"}, {kExposedField, kSFBool, "wrap"},
    {kExposedField, kSFVec2f, "size", "-1,-1"}, {kExposedField, kSFBool, "horizontal", "TRUE"},
    {kExposedField, kMFString, "justify", "BEGIN"}, {kExposedField, kSFBool, "leftToRight", "TRUE"},
    {kExposedField, kSFBool, "topToBottom", "TRUE"}, {kExposedField, kSFFloat, "spacing", "1"},
    {kExposedField, kSFBool, "smoothScroll"}, {kExposedField, kSFBool, "loop"},
    {kExposedField, kSFBool, "scrollVertical", "TRUE"}, {kExposedField, kSFFloat, "scrollRate", "0"},
};
// A black line of width 1 and style 0. "lineStyle" is an integer, so its text is read by
// OS_parseInteger(), the other two as floats.
constexpr Field kLineProperties[] = {
    {kExposedField, kSFColor, "lineColor", "0,0,0"}, {kExposedField, kSFInt32, "lineStyle", "0"},
    {kExposedField, kSFFloat, "width", "1"},
};
// Close to kViewpoint but without "fieldOfView", which puts "jump" in slot 1 here and in slot 2
// there. Both start at (0,0,10) with a rotation of 0.
constexpr Field kListeningPoint[] = {
    {kEventIn, kSFBool, "set_bind"}, {kExposedField, kSFBool, "jump", "TRUE"},
    {kExposedField, kSFRotation, "orientation", "0,0,1,0"}, {kExposedField, kSFVec3f, "position", "0,0,10"},
    {kField, kSFString, "description"}, {kEventOut, kSFTime, "bindTime"}, {kEventOut, kSFBool, "isBound"},
};
// The default is a light grey at 0.8 in each channel that gives off no light and has no highlight
// colour. A transparency of 0 means opaque.
constexpr Field kMaterial[] = {
    {kExposedField, kSFFloat, "ambientIntensity", "0.2"},
    {kExposedField, kSFColor, "diffuseColor", "0.8,0.8,0.8"},
    {kExposedField, kSFColor, "emissiveColor", "0,0,0"}, {kExposedField, kSFFloat, "shininess", "0.2"},
    {kExposedField, kSFColor, "specularColor", "0,0,0"}, {kExposedField, kSFFloat, "transparency", "0"},
};
// The grey of 0.8 is in "emissiveColor" here, which is black in kMaterial; a 2D shape is drawn
// without lights, so it needs a colour of its own. "filled" has no text.
constexpr Field kMaterial2D[] = {
    {kExposedField, kSFColor, "emissiveColor", "0.8,0.8,0.8"}, {kExposedField, kSFBool, "filled"},
    {kExposedField, kSFNode, "lineProps"}, {kExposedField, kSFFloat, "transparency", "0"},
};
// Slots 0 to 4 agree with kAnimationStream. The repeat flags then push "duration_changed" to slot
// 7 and "isActive" to 8, where the other has 5 and 6.
constexpr Field kMovieTexture[] = {
    {kExposedField, kSFBool, "loop"}, {kExposedField, kSFFloat, "speed", "1.0"},
    {kExposedField, kSFTime, "startTime", "0"}, {kExposedField, kSFTime, "stopTime", "0"},
    {kExposedField, kMFURL, "url"}, {kField, kSFBool, "repeatS", "TRUE"},
    {kField, kSFBool, "repeatT", "TRUE"}, {kEventOut, kSFTime, "duration_changed"},
    {kEventOut, kSFBool, "isActive"},
};
// The comma in "WALK,ANY" parts two strings, so "type" is a list of two in order of preference.
// "avatarSize" is a list of three separate sizes, not a vector. In VRML a "visibilityLimit" of 0
// means no limit.
constexpr Field kNavigationInfo[] = {
    {kEventIn, kSFBool, "set_bind"}, {kExposedField, kMFFloat, "avatarSize", "0.25,1.6,0.75"},
    {kExposedField, kSFBool, "headlight", "TRUE"}, {kExposedField, kSFFloat, "speed", "1.0"},
    {kExposedField, kMFString, "type", "WALK,ANY"}, {kExposedField, kSFFloat, "visibilityLimit", "0.0"},
    {kEventOut, kSFBool, "isBound"},
};
// One list of triples without a default. It has the same type as "point" in kCoordinate but goes
// by another name.
constexpr Field kNormal[] = {
    {kExposedField, kMFVec3f, "vector"},
};
// The types are the same as in kCoordinateInterpolator, result list included, but the values are
// directions: a blend of two unit vectors is in general shorter than 1 and has to be brought back
// to length.
constexpr Field kNormalInterpolator[] = {
    {kEventIn, kSFFloat, "set_fraction"}, {kExposedField, kMFFloat, "key"},
    {kExposedField, kMFVec3f, "keyValue"}, {kEventOut, kMFVec3f, "value_changed"},
};
// "order" is a list of floats without a default text, meant to run alongside "children". Nothing
// here makes the two equally long, so a reader must cope with a shorter list.
constexpr Field kOrderedGroup[] = {
    {kEventIn, kMFNode, "addChildren"}, {kEventIn, kMFNode, "removeChildren"},
    {kExposedField, kMFNode, "children"}, {kExposedField, kMFFloat, "order"},
};
// Each key value takes four floats, an axis and an angle, so 3 keys need 12 numbers. The result is
// a single rotation.
constexpr Field kOrientationInterpolator[] = {
    {kEventIn, kSFFloat, "set_fraction"}, {kExposedField, kMFFloat, "key"},
    {kExposedField, kMFRotation, "keyValue"}, {kEventOut, kSFRotation, "value_changed"},
};
// The text "0,0,0" goes to the overload for images, which takes width, height and a third number
// from it one by one. An image of 0 by 0 has no pixels, so none are given.
constexpr Field kPixelTexture[] = {
    {kExposedField, kSFImage, "image", "0,0,0"}, {kField, kSFBool, "repeatS", "TRUE"},
    {kField, kSFBool, "repeatT", "TRUE"},
};
// "maxPosition" starts at -1, below "minPosition" at 0 on both axes, which in VRML means that the
// movement is not limited. The limits are pairs, while the offset and the outputs have three
// parts.
constexpr Field kPlaneSensor[] = {
    {kExposedField, kSFBool, "autoOffset", "TRUE"}, {kExposedField, kSFBool, "enabled", "TRUE"},
    {kExposedField, kSFVec2f, "maxPosition", "-1,-1"}, {kExposedField, kSFVec2f, "minPosition", "0,0"},
    {kExposedField, kSFVec3f, "offset", "0,0,0"}, {kEventOut, kSFBool, "isActive"},
    {kEventOut, kSFVec3f, "trackPoint_changed"}, {kEventOut, kSFVec3f, "translation_changed"},
};
// Both limits start at (0,0), unlike in kPlaneSensor. The slots match that table, but "offset" and
// the two position outputs are pairs here.
constexpr Field kPlaneSensor2D[] = {
    {kExposedField, kSFBool, "autoOffset", "TRUE"}, {kExposedField, kSFBool, "enabled", "TRUE"},
    {kExposedField, kSFVec2f, "maxPosition", "0,0"}, {kExposedField, kSFVec2f, "minPosition", "0,0"},
    {kExposedField, kSFVec2f, "offset", "0,0"}, {kEventOut, kSFBool, "isActive"},
    {kEventOut, kSFVec2f, "trackPoint_changed"}, {kEventOut, kSFVec2f, "translation_changed"},
};
// The three parts of "attenuation" are the constant, linear and quadratic factors. With "1,0,0"
// the divisor is 1 at any distance, so by default the light does not fade; it ends at a radius of
// 100.
constexpr Field kPointLight[] = {
    {kExposedField, kSFFloat, "ambientIntensity", "0"}, {kExposedField, kSFVec3f, "attenuation", "1,0,0"},
    {kExposedField, kSFColor, "color", "1,1,1"}, {kExposedField, kSFFloat, "intensity", "1"},
    {kExposedField, kSFVec3f, "location", "0,0,0"}, {kExposedField, kSFBool, "on", "TRUE"},
    {kExposedField, kSFFloat, "radius", "100"},
};
// Both fields are nodes: the points come from the node in "coord", and the colours from the one in
// "color", if there is one.
constexpr Field kPointSet[] = {
    {kExposedField, kSFNode, "color"}, {kExposedField, kSFNode, "coord"},
};
// Equal to kPointSet in fields and slots, and kept as an array of its own for the other type name.
constexpr Field kPointSet2D[] = {
    {kExposedField, kSFNode, "color"}, {kExposedField, kSFNode, "coord"},
};
// "keyValue" has the same type as in kCoordinateInterpolator, but the result is a single point:
// one value belongs to each key, so 3 keys go with 3 points.
constexpr Field kPositionInterpolator[] = {
    {kEventIn, kSFFloat, "set_fraction"}, {kExposedField, kMFFloat, "key"},
    {kExposedField, kMFVec3f, "keyValue"}, {kEventOut, kSFVec3f, "value_changed"},
};
// The same scheme with pairs. 3 keys need 6 numbers in "keyValue", and the result is one pair.
constexpr Field kPositionInterpolator2D[] = {
    {kEventIn, kSFFloat, "set_fraction"}, {kExposedField, kMFFloat, "key"},
    {kExposedField, kMFVec2f, "keyValue"}, {kEventOut, kSFVec2f, "value_changed"},
};
// Stands before the 3D sensor, here and in kTypes, against the order of the other pairs.
// "orientation_changed" is a single angle, since a turn in a plane needs no axis.
constexpr Field kProximitySensor2D[] = {
    {kExposedField, kSFVec2f, "center", "0,0"}, {kExposedField, kSFVec2f, "size", "0,0"},
    {kExposedField, kSFBool, "enabled", "TRUE"}, {kEventOut, kSFBool, "isActive"},
    {kEventOut, kSFVec2f, "position_changed"}, {kEventOut, kSFFloat, "orientation_changed"},
    {kEventOut, kSFTime, "enterTime"}, {kEventOut, kSFTime, "exitTime"},
};
// Slots match kProximitySensor2D one for one, with triples for pairs and a full rotation for the
// angle. The default size of 0 encloses no space, so a scene has to set it before the sensor can
// react.
constexpr Field kProximitySensor[] = {
    {kExposedField, kSFVec3f, "center", "0,0,0"}, {kExposedField, kSFVec3f, "size", "0,0,0"},
    {kExposedField, kSFBool, "enabled", "TRUE"}, {kEventOut, kSFBool, "isActive"},
    {kEventOut, kSFVec3f, "position_changed"}, {kEventOut, kSFRotation, "orientation_changed"},
    {kEventOut, kSFTime, "enterTime"}, {kEventOut, kSFTime, "exitTime"},
};
// After "isLocal" come groups of flag, minimum, maximum and bit count: slots 1 to 4 for 3D
// positions, 13 to 16 for colours. The group for normals has no range, just a flag in 33 and bits
// in 34. Groups with "I" as a bound, which is read as the largest finite float, start switched
// off; those with narrow ranges start switched on. With 8 bits a colour channel has 256 codes
// between 0 and 1. "angleMax" is two pi.
constexpr Field kQuantizationParameter[] = {
    {kField, kSFBool, "isLocal"}, {kField, kSFBool, "position3DQuant"},
    {kField, kSFVec3f, "position3DMin", "-I,-I,-I"}, {kField, kSFVec3f, "position3DMax", "I,I,I"},
    {kField, kSFInt32, "position3DNbBits", "16"}, {kField, kSFBool, "position2DQuant"},
    {kField, kSFVec2f, "position2DMin", "-I,-I"}, {kField, kSFVec2f, "position2DMax", "I,I"},
    {kField, kSFInt32, "position2DNbBits", "16"}, {kField, kSFBool, "drawOrderQuant"},
    {kField, kSFFloat, "drawOrderMin", "-I"}, {kField, kSFFloat, "drawOrderMax", "I"},
    {kField, kSFInt32, "drawOrderNbBits", "8"}, {kField, kSFBool, "colorQuant", "TRUE"},
    {kField, kSFFloat, "colorMin", "0.0"}, {kField, kSFFloat, "colorMax", "1.0"},
    {kField, kSFInt32, "colorNbBits", "8"}, {kField, kSFBool, "textureCoordinateQuant", "TRUE"},
    {kField, kSFFloat, "textureCoordinateMin", "0"}, {kField, kSFFloat, "textureCoordinateMax", "1"},
    {kField, kSFInt32, "textureCoordinateNbBits", "16"}, {kField, kSFBool, "angleQuant", "TRUE"},
    {kField, kSFFloat, "angleMin", "0.0"}, {kField, kSFFloat, "angleMax", "6.2831853"},
    {kField, kSFInt32, "angleNbBits", "16"}, {kField, kSFBool, "scaleQuant"},
    {kField, kSFFloat, "scaleMin", "0.0"}, {kField, kSFFloat, "scaleMax", "I"},
    {kField, kSFInt32, "scaleNbBits", "8"}, {kField, kSFBool, "keyQuant", "TRUE"},
    {kField, kSFFloat, "keyMin", "0.0"}, {kField, kSFFloat, "keyMax", "1.0"},
    {kField, kSFInt32, "keyNbBits", "8"}, {kField, kSFBool, "normalQuant", "TRUE"},
    {kField, kSFInt32, "normalNbBits", "8"}, {kField, kSFBool, "sizeQuant"},
    {kField, kSFFloat, "sizeMin", "0"}, {kField, kSFFloat, "sizeMax", "I"},
    {kField, kSFInt32, "sizeNbBits", "8"}, {kField, kSFBool, "useEfficientCoding"},
};
// Gives a square of 2 by 2. "size" is exposed, so it can be changed by events, unlike that of
// kBox.
constexpr Field kRectangle[] = {
    {kExposedField, kSFVec2f, "size", "2,2"},
};
// "keyValue" is a plain list of floats with one number per key, so it is as long as "key" itself.
constexpr Field kScalarInterpolator[] = {
    {kEventIn, kSFFloat, "set_fraction"}, {kExposedField, kMFFloat, "key"},
    {kExposedField, kMFFloat, "keyValue"}, {kEventOut, kSFFloat, "value_changed"},
};
// "url" has the type kMFScript and not kMFURL, so code that looks for addresses by field type will
// not meet it. Fields that a script declares for itself are not in this table and come after these
// three.
constexpr Field kScript[] = {
    {kExposedField, kMFScript, "url"}, {kField, kSFBool, "directOutput"}, {kField, kSFBool, "mustEvaluate"},
};
// Ties a look to a form. Both are nodes without a default, so a new shape has nothing to draw
// until "geometry" is set.
constexpr Field kShape[] = {
    {kExposedField, kSFNode, "appearance"}, {kExposedField, kSFNode, "geometry"},
};
// The four distances describe two ellipsoids, an inner one with 1 in front and behind, and an
// outer one with 10. Being equal to front and back, they give a sound without a preferred side.
// "direction" is +z here and -z in kDirectiveSound.
constexpr Field kSound[] = {
    {kExposedField, kSFVec3f, "direction", "0,0,1"}, {kExposedField, kSFFloat, "intensity", "1"},
    {kExposedField, kSFVec3f, "location", "0,0,0"}, {kExposedField, kSFFloat, "maxBack", "10"},
    {kExposedField, kSFFloat, "maxFront", "10"}, {kExposedField, kSFFloat, "minBack", "1"},
    {kExposedField, kSFFloat, "minFront", "1"}, {kExposedField, kSFFloat, "priority", "0"},
    {kExposedField, kSFNode, "source"}, {kField, kSFBool, "spatialize", "TRUE"},
};
// Has none of the distances of kSound: the place is a pair, and "spatialize" is slot 3 instead of
// 9.
constexpr Field kSound2D[] = {
    {kExposedField, kSFFloat, "intensity", "1"}, {kExposedField, kSFVec2f, "location", "0,0"},
    {kExposedField, kSFNode, "source"}, {kField, kSFBool, "spatialize", "TRUE"},
};
// A unit sphere. As a plain field the radius keeps the value it had when the node was read.
constexpr Field kSphere[] = {
    {kField, kSFFloat, "radius", "1"},
};
// "offset" is a rotation here: an angle of 0 about the y axis, thus no turn. In kCylinderSensor
// the field of that name is a single angle.
constexpr Field kSphereSensor[] = {
    {kExposedField, kSFBool, "autoOffset", "TRUE"}, {kExposedField, kSFBool, "enabled", "TRUE"},
    {kExposedField, kSFRotation, "offset", "0,1,0,0"}, {kEventOut, kSFBool, "isActive"},
    {kEventOut, kSFRotation, "rotation_changed"}, {kEventOut, kSFVec3f, "trackPoint_changed"},
};
// Both angles are in radians: "beamWidth" is half of pi and "cutOffAngle" a quarter. Since the
// beam is wider than the cone, VRML has the light at full strength right up to the edge of the
// cone.
constexpr Field kSpotLight[] = {
    {kExposedField, kSFFloat, "ambientIntensity", "0"}, {kExposedField, kSFVec3f, "attenuation", "1,0,0"},
    {kExposedField, kSFFloat, "beamWidth", "1.570796"}, {kExposedField, kSFColor, "color", "1,1,1"},
    {kExposedField, kSFFloat, "cutOffAngle", "0.785398"}, {kExposedField, kSFVec3f, "direction", "0,0,-1"},
    {kExposedField, kSFFloat, "intensity", "1"}, {kExposedField, kSFVec3f, "location", "0,0,0"},
    {kExposedField, kSFBool, "on", "TRUE"}, {kExposedField, kSFFloat, "radius", "100"},
};
// Children are counted from 0, so -1 chooses none and a new switch shows nothing.
constexpr Field kSwitch[] = {
    {kExposedField, kMFNode, "choice"}, {kExposedField, kSFInt32, "whichChoice", "-1"},
};
// "evaluate" is the trigger, and the answer appears in "value". That is an output, yet has a
// default text, so it reads 0 before the first evaluation.
constexpr Field kTermCap[] = {
    {kEventIn, kSFTime, "evaluate"}, {kExposedField, kSFInt32, "capability", "0"},
    {kEventOut, kSFInt32, "value", "0"},
};
// "length" is a list, with one entry per string, while "maxExtent" is a single limit for all of
// them. In VRML, 0 means that the extent is not limited.
constexpr Field kText[] = {
    {kExposedField, kMFString, "string"}, {kExposedField, kMFFloat, "length"},
    {kExposedField, kSFNode, "fontStyle"}, {kExposedField, kSFFloat, "maxExtent", "0.0"},
};
// Pairs, of the same type as "point" in kCoordinate2D, so again the node type tells what they are
// for.
constexpr Field kTextureCoordinate[] = {
    {kExposedField, kMFVec2f, "point"},
};
// Leaves the texture as it is: no turn, scale 1 and no shift. "rotation" is a bare angle here,
// while the field of that name in kTransform has an axis as well.
constexpr Field kTextureTransform[] = {
    {kExposedField, kSFVec2f, "center", "0,0"}, {kExposedField, kSFFloat, "rotation", "0"},
    {kExposedField, kSFVec2f, "scale", "1,1"}, {kExposedField, kSFVec2f, "translation", "0,0"},
};
// "cycleInterval" starts at 1 second and is the divisor for "fraction_changed": a quarter of a
// second into the cycle gives 0.25. "time" stands last, behind "isActive".
constexpr Field kTimeSensor[] = {
    {kExposedField, kSFTime, "cycleInterval", "1"}, {kExposedField, kSFBool, "enabled", "TRUE"},
    {kExposedField, kSFBool, "loop"}, {kExposedField, kSFTime, "startTime", "0"},
    {kExposedField, kSFTime, "stopTime", "0"}, {kEventOut, kSFTime, "cycleTime"},
    {kEventOut, kSFFloat, "fraction_changed"}, {kEventOut, kSFBool, "isActive"}, {kEventOut, kSFTime, "time"},
};
// "enabled" in slot 0 is the only thing a scene can set; the six after it are outputs. The hit
// outputs are in slots 1 to 3, before the state flags.
constexpr Field kTouchSensor[] = {
    {kExposedField, kSFBool, "enabled", "TRUE"}, {kEventOut, kSFVec3f, "hitNormal_changed"},
    {kEventOut, kSFVec3f, "hitPoint_changed"}, {kEventOut, kSFVec2f, "hitTexCoord_changed"},
    {kEventOut, kSFBool, "isActive"}, {kEventOut, kSFBool, "isOver"}, {kEventOut, kSFTime, "touchTime"},
};
// "center" sits between the two inputs and "children", which is therefore slot 3. The defaults
// leave the children where they are: a turn of 0 about z, scale 1 and no shift.
constexpr Field kTransform[] = {
    {kEventIn, kMFNode, "addChildren"}, {kEventIn, kMFNode, "removeChildren"},
    {kExposedField, kSFVec3f, "center", "0,0,0"}, {kExposedField, kMFNode, "children"},
    {kExposedField, kSFRotation, "rotation", "0,0,1,0"}, {kExposedField, kSFVec3f, "scale", "1,1,1"},
    {kExposedField, kSFRotation, "scaleOrientation", "0,0,1,0"},
    {kExposedField, kSFVec3f, "translation", "0,0,0"},
};
// "children" is slot 2 again and "center" slot 3, the reverse of kTransform. Turns are single
// angles, so "rotationAngle" and "scaleOrientation" are floats.
constexpr Field kTransform2D[] = {
    {kEventIn, kMFNode, "addChildren"}, {kEventIn, kMFNode, "removeChildren"},
    {kExposedField, kMFNode, "children"}, {kExposedField, kSFVec2f, "center", "0,0"},
    {kExposedField, kSFFloat, "rotationAngle", "0"}, {kExposedField, kSFVec2f, "scale", "1,1"},
    {kExposedField, kSFFloat, "scaleOrientation", "0"}, {kExposedField, kSFVec2f, "translation", "0,0"},
};
// The 16 inputs and 16 outputs go through the types in the same order, so an output's slot is that
// of its input plus 16: "inSFTime" is 11 and "outSFTime" 27. The factors follow in slots 32 to 35,
// the offsets in 36 to 39 and "sum" in 40. With factor 1 and offset 0 a number x comes out as 1 *
// x + 0, unchanged.
constexpr Field kValuator[] = {
    {kEventIn, kSFBool, "inSFBool"}, {kEventIn, kSFColor, "inSFColor"}, {kEventIn, kMFColor, "inMFColor"},
    {kEventIn, kSFFloat, "inSFFloat"}, {kEventIn, kMFFloat, "inMFFloat"}, {kEventIn, kSFInt32, "inSFInt32"},
    {kEventIn, kMFInt32, "inMFInt32"}, {kEventIn, kSFRotation, "inSFRotation"},
    {kEventIn, kMFRotation, "inMFRotation"}, {kEventIn, kSFString, "inSFString"},
    {kEventIn, kMFString, "inMFString"}, {kEventIn, kSFTime, "inSFTime"}, {kEventIn, kSFVec2f, "inSFVec2f"},
    {kEventIn, kMFVec2f, "inMFVec2f"}, {kEventIn, kSFVec3f, "inSFVec3f"}, {kEventIn, kMFVec3f, "inMFVec3f"},
    {kEventOut, kSFBool, "outSFBool"}, {kEventOut, kSFColor, "outSFColor"},
    {kEventOut, kMFColor, "outMFColor"}, {kEventOut, kSFFloat, "outSFFloat"},
    {kEventOut, kMFFloat, "outMFFloat"}, {kEventOut, kSFInt32, "outSFInt32"},
    {kEventOut, kMFInt32, "outMFInt32"}, {kEventOut, kSFRotation, "outSFRotation"},
    {kEventOut, kMFRotation, "outMFRotation"}, {kEventOut, kSFString, "outSFString"},
    {kEventOut, kMFString, "outMFString"}, {kEventOut, kSFTime, "outSFTime"},
    {kEventOut, kSFVec2f, "outSFVec2f"}, {kEventOut, kMFVec2f, "outMFVec2f"},
    {kEventOut, kSFVec3f, "outSFVec3f"}, {kEventOut, kMFVec3f, "outMFVec3f"},
    {kExposedField, kSFFloat, "factor1", "1.0"}, {kExposedField, kSFFloat, "factor2", "1.0"},
    {kExposedField, kSFFloat, "factor3", "1.0"}, {kExposedField, kSFFloat, "factor4", "1.0"},
    {kExposedField, kSFFloat, "offset1", "0.0"}, {kExposedField, kSFFloat, "offset2", "0.0"},
    {kExposedField, kSFFloat, "offset3", "0.0"}, {kExposedField, kSFFloat, "offset4", "0.0"},
    {kExposedField, kSFBool, "sum"},
};
// "fieldOfView" is a quarter of pi, 45 degrees. The viewer starts at 10 on the z axis and, with a
// rotation of 0, looks down it towards the origin.
constexpr Field kViewpoint[] = {
    {kEventIn, kSFBool, "set_bind"}, {kExposedField, kSFFloat, "fieldOfView", "0.785398"},
    {kExposedField, kSFBool, "jump", "TRUE"}, {kExposedField, kSFRotation, "orientation", "0,0,1,0"},
    {kExposedField, kSFVec3f, "position", "0,0,10"}, {kField, kSFString, "description"},
    {kEventOut, kSFTime, "bindTime"}, {kEventOut, kSFBool, "isBound"},
};
// "enabled" comes before "size" here, the reverse of kProximitySensor, and "isActive" comes after
// the two times. The slots of the two sensors cannot be shared.
constexpr Field kVisibilitySensor[] = {
    {kExposedField, kSFVec3f, "center", "0,0,0"}, {kExposedField, kSFBool, "enabled", "TRUE"},
    {kExposedField, kSFVec3f, "size", "0,0,0"}, {kEventOut, kSFTime, "enterTime"},
    {kEventOut, kSFTime, "exitTime"}, {kEventOut, kSFBool, "isActive"},
};
// Two selections and the blend between them, starting at a real 0 and not at the "not set" value
// of parameter().
constexpr Field kViseme[] = {
    {kExposedField, kSFInt32, "viseme_select1", "0"}, {kExposedField, kSFInt32, "viseme_select2", "0"},
    {kExposedField, kSFInt32, "viseme_blend", "0"}, {kExposedField, kSFBool, "viseme_def"},
};
// Plain fields without defaults. Text for people, with the list before the single title.
constexpr Field kWorldInfo[] = {
    {kField, kMFString, "info"}, {kField, kSFString, "title"},
};
// Slots 0 to 5 repeat kMaterial, with the same defaults. The four plain lists behind them get one
// entry each: reflection 0 and transmission 1, both at frequency 0. This is the first of the later
// types, at index 100.
constexpr Field kAcousticMaterial[] = {
    {kExposedField, kSFFloat, "ambientIntensity", "0.2"},
    {kExposedField, kSFColor, "diffuseColor", "0.8,0.8,0.8"},
    {kExposedField, kSFColor, "emissiveColor", "0,0,0"}, {kExposedField, kSFFloat, "shininess", "0.2"},
    {kExposedField, kSFColor, "specularColor", "0,0,0"}, {kExposedField, kSFFloat, "transparency", "0"},
    {kField, kMFFloat, "reffunc", "0"}, {kField, kMFFloat, "transfunc", "1"},
    {kField, kMFFloat, "refFrequency", "0"}, {kField, kMFFloat, "transFrequency", "0"},
};
// "Size" has a capital letter here, unlike in the other tables, and its -1 on each axis is no real
// extent. "reverbTime" and "reverbFreq" are lists that start with one entry each, so the single
// time of 0 goes with the frequency of 1000.
constexpr Field kAcousticScene[] = {
    {kField, kSFVec3f, "center", "0,0,0"}, {kField, kSFVec3f, "Size", "-1,-1,-1"},
    {kField, kMFTime, "reverbTime", "0"}, {kField, kMFFloat, "reverbFreq", "1000"},
    {kExposedField, kSFFloat, "reverbLevel", "0.4"}, {kExposedField, kSFTime, "reverbDelay", "0.5"},
};
// "isActive" is exposed here, so a scene can set it; in tables such as kAudioClip it is an output.
// It is also slot 0 instead of the last one.
constexpr Field kApplicationWindow[] = {
    {kExposedField, kSFBool, "isActive"}, {kExposedField, kSFTime, "startTime", "0"},
    {kExposedField, kSFTime, "stopTime", "0"}, {kExposedField, kSFString, "description"},
    {kExposedField, kMFString, "parameter"}, {kExposedField, kMFURL, "url"},
    {kExposedField, kSFVec2f, "size", "0,0"},
};
// No nodes come first, as they do in kFAP, so "sacroiliac_tilt" is slot 0. The slot is the number
// of the parameter minus one, which the numbered names at the end show: "extensionBap187" is slot
// 186 and "extensionBap296" slot 295. A missing or doubled row would break that for all that
// follow.
constexpr Field kBAP[] = {
    parameter("sacroiliac_tilt"), parameter("sacroiliac_torsion"), parameter("sacroiliac_roll"),
    parameter("l_hip_flexion"), parameter("r_hip_flexion"), parameter("l_hip_abduct"),
    parameter("r_hip_abduct"), parameter("l_hip_twisting"), parameter("r_hip_twisting"),
    parameter("l_knee_flexion"), parameter("r_knee_flexion"), parameter("l_knee_twisting"),
    parameter("r_knee_twisting"), parameter("l_ankle_flexion"), parameter("r_ankle_flexion"),
    parameter("l_ankle_twisting"), parameter("r_ankle_twisting"), parameter("l_subtalar_flexion"),
    parameter("r_subtalar_flexion"), parameter("l_midtarsal_flexion"), parameter("r_midtarsal_flexion"),
    parameter("l_metatarsal_flexion"), parameter("r_metatarsal_flexion"),
    parameter("l_sternoclavicular_abduct"), parameter("r_sternoclavicular_abduct"),
    parameter("l_sternoclavicular_rotate"), parameter("r_sternoclavicular_rotate"),
    parameter("l_acromioclavicular_abduct"), parameter("r_acromioclavicular_abduct"),
    parameter("l_acromioclavicular_rotate"), parameter("r_acromioclavicular_rotate"),
    parameter("l_shoulder_flexion"), parameter("r_shoulder_flexion"), parameter("l_shoulder_abduct"),
    parameter("r_shoulder_abduct"), parameter("l_shoulder_twisting"), parameter("r_shoulder_twisting"),
    parameter("l_elbow_flexion"), parameter("r_elbow_flexion"), parameter("l_elbow_twisting"),
    parameter("r_elbow_twisting"), parameter("l_wrist_flexion"), parameter("r_wrist_flexion"),
    parameter("l_wrist_pivot"), parameter("r_wrist_pivot"), parameter("l_wrist_twisting"),
    parameter("r_wrist_twisting"), parameter("skullbase_roll"), parameter("skullbase_torsion"),
    parameter("skullbase_tilt"), parameter("vc1roll"), parameter("vc1torsion"), parameter("vc1tilt"),
    parameter("vc2roll"), parameter("vc2torsion"), parameter("vc2tilt"), parameter("vc3roll"),
    parameter("vc3torsion"), parameter("vc3tilt"), parameter("vc4roll"), parameter("vc4torsion"),
    parameter("vc4tilt"), parameter("vc5roll"), parameter("vc5torsion"), parameter("vc5tilt"),
    parameter("vc6roll"), parameter("vc6torsion"), parameter("vc6tilt"), parameter("vc7roll"),
    parameter("vc7torsion"), parameter("vc7tilt"), parameter("vt1roll"), parameter("vt1torsion"),
    parameter("vt1tilt"), parameter("vt2roll"), parameter("vt2torsion"), parameter("vt2tilt"),
    parameter("vt3roll"), parameter("vt3torsion"), parameter("vt3tilt"), parameter("vt4roll"),
    parameter("vt4torsion"), parameter("vt4tilt"), parameter("vt5roll"), parameter("vt5torsion"),
    parameter("vt5tilt"), parameter("vt6roll"), parameter("vt6torsion"), parameter("vt6tilt"),
    parameter("vt7roll"), parameter("vt7torsion"), parameter("vt7tilt"), parameter("vt8roll"),
    parameter("vt8torsion"), parameter("vt8tilt"), parameter("vt9roll"), parameter("vt9torsion"),
    parameter("vt9tilt"), parameter("vt10roll"), parameter("vt10torsion"), parameter("vt10tilt"),
    parameter("vt11roll"), parameter("vt11torsion"), parameter("vt11tilt"), parameter("vt12roll"),
    parameter("vt12torsion"), parameter("vt12tilt"), parameter("vl1roll"), parameter("vl1torsion"),
    parameter("vl1tilt"), parameter("vl2roll"), parameter("vl2torsion"), parameter("vl2tilt"),
    parameter("vl3roll"), parameter("vl3torsion"), parameter("vl3tilt"), parameter("vl4roll"),
    parameter("vl4torsion"), parameter("vl4tilt"), parameter("vl5roll"), parameter("vl5torsion"),
    parameter("vl5tilt"), parameter("l_pinky0_flexion"), parameter("r_pinky0_flexion"),
    parameter("l_pinky1_flexion"), parameter("r_pinky1_flexion"), parameter("l_pinky1_pivot"),
    parameter("r_pinky1_pivot"), parameter("l_pinky1_twisting"), parameter("r_pinky1_twisting"),
    parameter("l_pinky2_flexion"), parameter("r_pinky2_flexion"), parameter("l_pinky3_flexion"),
    parameter("r_pinky3_flexion"), parameter("l_ring0_flexion"), parameter("r_ring0_flexion"),
    parameter("l_ring1_flexion"), parameter("r_ring1_flexion"), parameter("l_ring1_pivot"),
    parameter("r_ring1_pivot"), parameter("l_ring1_twisting"), parameter("r_ring1_twisting"),
    parameter("l_ring2_flexion"), parameter("r_ring2_flexion"), parameter("l_ring3_flexion"),
    parameter("r_ring3_flexion"), parameter("l_middle0_flexion"), parameter("r_middle0_flexion"),
    parameter("l_middle1_flexion"), parameter("r_middle1_flexion"), parameter("l_middle1_pivot"),
    parameter("r_middle1_pivot"), parameter("l_middle1_twisting"), parameter("r_middle1_twisting"),
    parameter("l_middle2_flexion"), parameter("r_middle2_flexion"), parameter("l_middle3_flexion"),
    parameter("r_middle3_flexion"), parameter("l_index0_flexion"), parameter("r_index0_flexion"),
    parameter("l_index1_flexion"), parameter("r_index1_flexion"), parameter("l_index1_pivot"),
    parameter("r_index1_pivot"), parameter("l_index1_twisting"), parameter("r_index1_twisting"),
    parameter("l_index2_flexion"), parameter("r_index2_flexion"), parameter("l_index3_flexion"),
    parameter("r_index3_flexion"), parameter("l_thumb1_flexion"), parameter("r_thumb1_flexion"),
    parameter("l_thumb1_pivot"), parameter("r_thumb1_pivot"), parameter("l_thumb1_twisting"),
    parameter("r_thumb1_twisting"), parameter("l_thumb2_flexion"), parameter("r_thumb2_flexion"),
    parameter("l_thumb3_flexion"), parameter("r_thumb3_flexion"), parameter("HumanoidRoot_tr_vertical"),
    parameter("HumanoidRoot_tr_lateral"), parameter("HumanoidRoot_tr_frontal"),
    parameter("HumanoidRoot_rt_body_turn"), parameter("HumanoidRoot_rt_body_roll"),
    parameter("HumanoidRoot_rt_body_tilt"), parameter("extensionBap187"), parameter("extensionBap188"),
    parameter("extensionBap189"), parameter("extensionBap190"), parameter("extensionBap191"),
    parameter("extensionBap192"), parameter("extensionBap193"), parameter("extensionBap194"),
    parameter("extensionBap195"), parameter("extensionBap196"), parameter("extensionBap197"),
    parameter("extensionBap198"), parameter("extensionBap199"), parameter("extensionBap200"),
    parameter("extensionBap201"), parameter("extensionBap202"), parameter("extensionBap203"),
    parameter("extensionBap204"), parameter("extensionBap205"), parameter("extensionBap206"),
    parameter("extensionBap207"), parameter("extensionBap208"), parameter("extensionBap209"),
    parameter("extensionBap210"), parameter("extensionBap211"), parameter("extensionBap212"),
    parameter("extensionBap213"), parameter("extensionBap214"), parameter("extensionBap215"),
    parameter("extensionBap216"), parameter("extensionBap217"), parameter("extensionBap218"),
    parameter("extensionBap219"), parameter("extensionBap220"), parameter("extensionBap221"),
    parameter("extensionBap222"), parameter("extensionBap223"), parameter("extensionBap224"),
    parameter("extensionBap225"), parameter("extensionBap226"), parameter("extensionBap227"),
    parameter("extensionBap228"), parameter("extensionBap229"), parameter("extensionBap230"),
    parameter("extensionBap231"), parameter("extensionBap232"), parameter("extensionBap233"),
    parameter("extensionBap234"), parameter("extensionBap235"), parameter("extensionBap236"),
    parameter("extensionBap237"), parameter("extensionBap238"), parameter("extensionBap239"),
    parameter("extensionBap240"), parameter("extensionBap241"), parameter("extensionBap242"),
    parameter("extensionBap243"), parameter("extensionBap244"), parameter("extensionBap245"),
    parameter("extensionBap246"), parameter("extensionBap247"), parameter("extensionBap248"),
    parameter("extensionBap249"), parameter("extensionBap250"), parameter("extensionBap251"),
    parameter("extensionBap252"), parameter("extensionBap253"), parameter("extensionBap254"),
    parameter("extensionBap255"), parameter("extensionBap256"), parameter("extensionBap257"),
    parameter("extensionBap258"), parameter("extensionBap259"), parameter("extensionBap260"),
    parameter("extensionBap261"), parameter("extensionBap262"), parameter("extensionBap263"),
    parameter("extensionBap264"), parameter("extensionBap265"), parameter("extensionBap266"),
    parameter("extensionBap267"), parameter("extensionBap268"), parameter("extensionBap269"),
    parameter("extensionBap270"), parameter("extensionBap271"), parameter("extensionBap272"),
    parameter("extensionBap273"), parameter("extensionBap274"), parameter("extensionBap275"),
    parameter("extensionBap276"), parameter("extensionBap277"), parameter("extensionBap278"),
    parameter("extensionBap279"), parameter("extensionBap280"), parameter("extensionBap281"),
    parameter("extensionBap282"), parameter("extensionBap283"), parameter("extensionBap284"),
    parameter("extensionBap285"), parameter("extensionBap286"), parameter("extensionBap287"),
    parameter("extensionBap288"), parameter("extensionBap289"), parameter("extensionBap290"),
    parameter("extensionBap291"), parameter("extensionBap292"), parameter("extensionBap293"),
    parameter("extensionBap294"), parameter("extensionBap295"), parameter("extensionBap296"),
};
// Two lists of nodes, both exposed and without a default text: the tables in slot 0 and the scene
// graph in slot 1.
constexpr Field kBDP[] = {
    {kExposedField, kMFNode, "bodyDefTables"}, {kExposedField, kMFNode, "bodySceneGraph"},
};
// "bdp" comes before "bap", whereas kFace has its parameters in front of the definition. Code for
// both types cannot use common slots.
constexpr Field kBody[] = {
    {kExposedField, kSFNode, "bdp"}, {kExposedField, kSFNode, "bap"},
    {kExposedField, kMFNode, "renderedBody"},
};
// The node to change is given by its name as a string, where kFaceDefMesh holds the node itself,
// so it has to be looked up. "numInterpolateKeys" starts at 2, the fewest between which a value
// can be interpolated.
constexpr Field kBodyDefTable[] = {
    {kExposedField, kSFString, "bodySceneGraphNodeName"}, {kExposedField, kMFInt32, "bapIDs"},
    {kExposedField, kMFInt32, "vertexIds"}, {kExposedField, kMFInt32, "bapCombinations"},
    {kExposedField, kMFVec3f, "displacements"}, {kExposedField, kSFInt32, "numInterpolateKeys", "2"},
};
// The two halves run in parallel: the name in slot 0 goes with the vertex list in slot 2, the name
// in slot 1 with the list in 3.
constexpr Field kBodySegmentConnectionHint[] = {
    {kExposedField, kSFString, "firstSegmentNodeName"}, {kExposedField, kSFString, "secondSegmentNodeName"},
    {kExposedField, kMFInt32, "firstVertexIdList"}, {kExposedField, kMFInt32, "secondVertexIdList"},
};
// "directivity" and "angles" each get a list with a single 1, while "frequency" has no text.
// "spatialize" is exposed here, though a plain field in kSound. From "directivity" on all the
// fields are plain.
constexpr Field kDirectiveSound[] = {
    {kExposedField, kSFVec3f, "direction", "0,0,-1"}, {kExposedField, kSFFloat, "intensity", "1"},
    {kExposedField, kSFVec3f, "location", "0,0,0"}, {kExposedField, kSFNode, "source"},
    {kExposedField, kSFNode, "perceptualParameters"}, {kExposedField, kSFBool, "roomEffect"},
    {kExposedField, kSFBool, "spatialize", "TRUE"}, {kField, kMFFloat, "directivity", "1"},
    {kField, kMFFloat, "angles", "1"}, {kField, kMFFloat, "frequency"},
    {kField, kSFFloat, "speedOfSound", "340"}, {kField, kSFFloat, "distance", "100"},
    {kField, kSFBool, "useAirabs"},
};
// "triangleBudget" is an input with a default text, so it holds 1000 before any event has come in.
// "url" is a plain field here, and the other tables with an address list expose theirs.
constexpr Field kHierarchical3DMesh[] = {
    {kEventIn, kSFInt32, "triangleBudget", "1000"}, {kExposedField, kSFFloat, "level", "1"},
    {kField, kMFURL, "url"}, {kEventOut, kSFBool, "doneLoading"},
};
// Keying is on from the start, with black as the key colour. Both thresholds are 0 and so leave no
// span between them.
constexpr Field kMaterialKey[] = {
    {kExposedField, kSFBool, "isKeyed", "TRUE"}, {kExposedField, kSFBool, "isRGB", "TRUE"},
    {kExposedField, kSFColor, "keyColor", "0,0,0"}, {kExposedField, kSFFloat, "lowThreshold", "0"},
    {kExposedField, kSFFloat, "highThreshold", "0"}, {kExposedField, kSFFloat, "transparency", "0"},
};
// "omniDirectivity" starts with one entry, while the two filter lists have three each. The time
// limits rise from 0.02 through 0.04 to 0.1. "modalDensity" is declared as a time, so it must be
// read as one. "envelopment" is the one that starts at 0.
constexpr Field kPerceptualParameters[] = {
    {kExposedField, kSFFloat, "sourcePresence", "1.0"}, {kExposedField, kSFFloat, "sourceWarmth", "1.0"},
    {kExposedField, kSFFloat, "sourceBrilliance", "1.0"}, {kExposedField, kSFFloat, "roomPresence", "1.0"},
    {kExposedField, kSFFloat, "runningReverberance", "1.0"}, {kExposedField, kSFFloat, "envelopment", "0.0"},
    {kExposedField, kSFFloat, "lateReverberance", "1.0"}, {kExposedField, kSFFloat, "heavyness", "1.0"},
    {kExposedField, kSFFloat, "liveness", "1.0"}, {kExposedField, kMFFloat, "omniDirectivity", "1.0"},
    {kExposedField, kMFFloat, "directFilterGains", "1.0,1.0,1.0"},
    {kExposedField, kMFFloat, "inputFilterGains", "1.0,1.0,1.0"},
    {kExposedField, kSFFloat, "refDistance", "1.0"}, {kExposedField, kSFFloat, "freqLow", "250.0"},
    {kExposedField, kSFFloat, "freqHigh", "4000.0"}, {kExposedField, kSFTime, "timeLimit1", "0.02"},
    {kExposedField, kSFTime, "timeLimit2", "0.04"}, {kExposedField, kSFTime, "timeLimit3", "0.1"},
    {kExposedField, kSFTime, "modalDensity", "0.8"},
};
// "startTime" begins at -1 here, not at 0 as in the media tables, so code for those must not
// assume a common default. The two modes are integer lists with a single 0, and "scalability" is a
// pair of ones.
constexpr Field kTemporalTransform[] = {
    {kEventIn, kMFNode, "addChildren"}, {kEventIn, kMFNode, "removeChildren"},
    {kExposedField, kMFNode, "children"}, {kExposedField, kMFURL, "url"},
    {kExposedField, kSFTime, "startTime", "-1.0"}, {kExposedField, kSFTime, "optimalDuration", "-1.0"},
    {kExposedField, kSFBool, "active"}, {kExposedField, kSFFloat, "speed", "1.0"},
    {kExposedField, kSFVec2f, "scalability", "1.0,1.0"}, {kExposedField, kMFInt32, "stretchMode", "0"},
    {kExposedField, kMFInt32, "shrinkMode", "0"}, {kExposedField, kSFTime, "maxDelay", "0"},
    {kEventOut, kSFTime, "actualDuration"},
};
// The three flags in slots 3 to 5 are plain fields, fixed when the node is read. "priority" is a
// list of floats, and "activeChild" gives a number, not a node.
constexpr Field kTemporalGroup[] = {
    {kEventIn, kMFNode, "addChildren"}, {kEventIn, kMFNode, "removeChildren"},
    {kExposedField, kMFNode, "children"}, {kField, kSFBool, "costart"}, {kField, kSFBool, "coend"},
    {kField, kSFBool, "meet"}, {kExposedField, kMFFloat, "priority"}, {kEventOut, kSFBool, "isActive"},
    {kEventOut, kSFInt32, "activeChild"},
};
// The switch is called "enable" here, not "enabled" as in kInputSensor, and has no "TRUE", so it
// starts as the class does. The input "trigger" is slot 0.
constexpr Field kServerCommand[] = {
    {kEventIn, kSFBool, "trigger"}, {kExposedField, kSFString, "command"}, {kExposedField, kSFBool, "enable"},
    {kExposedField, kMFURL, "url"},
};
// "url" is a single string here, not a list of addresses, so code that handles kMFURL passes it
// by. "buffer" holds commands, as in kConditional.
constexpr Field kInputSensor[] = {
    {kExposedField, kSFBool, "enabled", "TRUE"}, {kExposedField, kSFCommandBuffer, "buffer"},
    {kExposedField, kSFString, "url"}, {kEventOut, kSFBool, "isActive"},
};
// The three surfaces are plain fields, the first two to be combined and the third for alpha.
// "parameter" is a float list with one 0; in kAnchor the same name stands for a list of strings.
constexpr Field kMatteTexture[] = {
    {kField, kSFNode, "surfaceA"}, {kField, kSFNode, "surfaceB"}, {kField, kSFNode, "alphaSurface"},
    {kExposedField, kSFString, "operation"}, {kField, kSFBool, "overwrite"},
    {kExposedField, kSFFloat, "fraction", "0"}, {kExposedField, kMFFloat, "parameter", "0"},
};
// "mediaStopTime" uses "I", so it starts at the largest finite value of its type: compared with
// any real time it lies later, and nothing is cut off. The output "isBuffered" comes before
// "enabled", which is slot 5.
constexpr Field kMediaBuffer[] = {
    {kExposedField, kSFFloat, "bufferSize", "0.0"}, {kExposedField, kMFURL, "url"},
    {kExposedField, kSFTime, "mediaStartTime", "-1"}, {kExposedField, kSFTime, "mediaStopTime", "I"},
    {kEventOut, kSFBool, "isBuffered"}, {kExposedField, kSFBool, "enabled", "TRUE"},
};
// The two times start as in kMediaBuffer but are slots 1 and 2 here, since the address comes
// first. "enabled" and "preRoll" are on by default; "loop" and "mute" have no text.
constexpr Field kMediaControl[] = {
    {kExposedField, kMFURL, "url"}, {kExposedField, kSFTime, "mediaStartTime", "-1"},
    {kExposedField, kSFTime, "mediaStopTime", "I"}, {kExposedField, kSFFloat, "mediaSpeed", "1.0"},
    {kExposedField, kSFBool, "loop"}, {kExposedField, kSFBool, "preRoll", "TRUE"},
    {kExposedField, kSFBool, "mute"}, {kExposedField, kSFBool, "enabled", "TRUE"},
    {kEventOut, kSFBool, "isPreRolled"},
};
// Apart from the address in slot 0 these are all outputs without defaults, so they say nothing
// useful until the sensor has reported for the first time.
constexpr Field kMediaSensor[] = {
    {kExposedField, kMFURL, "url"}, {kEventOut, kSFTime, "mediaCurrentTime"},
    {kEventOut, kSFTime, "streamObjectStartTime"}, {kEventOut, kSFTime, "mediaDuration"},
    {kEventOut, kSFBool, "isActive"}, {kEventOut, kMFString, "info"},
};
// Widths of 10 bits allow 1024 different values each, for nodes, routes and PROTOs alike. The
// pixel sizes start at -1, as in kCompositeTexture2D. This entry is the last type, at index 120.
constexpr Field kBIFSConfig[] = {
    {kExposedField, kSFInt32, "nodeIDbits", "10"}, {kExposedField, kSFInt32, "routeIDbits", "10"},
    {kExposedField, kSFInt32, "PROTOIDbits", "10"}, {kExposedField, kSFBool, "hasSize"},
    {kExposedField, kSFBool, "pixelMetric"}, {kExposedField, kSFBool, "randomAccess", "TRUE"},
    {kExposedField, kSFInt32, "pixelWidth", "-1"}, {kExposedField, kSFInt32, "pixelHeight", "-1"},
    {kExposedField, kSFBool, "use3DMeshCoding"}, {kExposedField, kSFBool, "usePredictiveMFFields"},
};

// The place in this array is the index that createBuiltinNode() takes and find() returns: "Anchor"
// is 0, "Group" 45 and "WorldInfo" 99. The names are in near but not strict alphabetical order, so
// the array must not be searched by halves or sorted. Name and field table are paired by hand, and
// a wrong pair would still compile. The length of each span comes from its array.
constexpr SG_NodeType kTypes[] = {
    {"Anchor", kAnchor}, {"AnimationStream", kAnimationStream}, {"Appearance", kAppearance},
    {"AudioBuffer", kAudioBuffer}, {"AudioClip", kAudioClip}, {"AudioDelay", kAudioDelay},
    {"AudioFX", kAudioFX}, {"AudioMix", kAudioMix}, {"AudioSource", kAudioSource},
    {"AudioSwitch", kAudioSwitch}, {"Background", kBackground}, {"Background2D", kBackground2D},
    {"Billboard", kBillboard}, {"Bitmap", kBitmap}, {"Box", kBox}, {"Circle", kCircle},
    {"Collision", kCollision}, {"Color", kColor}, {"ColorInterpolator", kColorInterpolator},
    {"CompositeTexture2D", kCompositeTexture2D}, {"CompositeTexture3D", kCompositeTexture3D},
    {"Conditional", kConditional}, {"Cone", kCone}, {"Coordinate", kCoordinate},
    {"Coordinate2D", kCoordinate2D}, {"CoordinateInterpolator", kCoordinateInterpolator},
    {"CoordinateInterpolator2D", kCoordinateInterpolator2D}, {"Curve2D", kCurve2D}, {"Cylinder", kCylinder},
    {"CylinderSensor", kCylinderSensor}, {"DirectionalLight", kDirectionalLight}, {"DiscSensor", kDiscSensor},
    {"ElevationGrid", kElevationGrid}, {"Expression", kExpression}, {"Extrusion", kExtrusion},
    {"Face", kFace}, {"FaceDefMesh", kFaceDefMesh}, {"FaceDefTables", kFaceDefTables},
    {"FaceDefTransform", kFaceDefTransform}, {"FAP", kFAP}, {"FDP", kFDP}, {"FIT", kFIT}, {"Fog", kFog},
    {"FontStyle", kFontStyle}, {"Form", kForm}, {"Group", kGroup}, {"ImageTexture", kImageTexture},
    {"IndexedFaceSet", kIndexedFaceSet}, {"IndexedFaceSet2D", kIndexedFaceSet2D},
    {"IndexedLineSet", kIndexedLineSet}, {"IndexedLineSet2D", kIndexedLineSet2D}, {"Inline", kInline},
    {"LOD", kLOD}, {"Layer2D", kLayer2D}, {"Layer3D", kLayer3D}, {"Layout", kLayout},
    {"LineProperties", kLineProperties}, {"ListeningPoint", kListeningPoint}, {"Material", kMaterial},
    {"Material2D", kMaterial2D}, {"MovieTexture", kMovieTexture}, {"NavigationInfo", kNavigationInfo},
    {"Normal", kNormal}, {"NormalInterpolator", kNormalInterpolator}, {"OrderedGroup", kOrderedGroup},
    {"OrientationInterpolator", kOrientationInterpolator}, {"PixelTexture", kPixelTexture},
    {"PlaneSensor", kPlaneSensor}, {"PlaneSensor2D", kPlaneSensor2D}, {"PointLight", kPointLight},
    {"PointSet", kPointSet}, {"PointSet2D", kPointSet2D}, {"PositionInterpolator", kPositionInterpolator},
    {"PositionInterpolator2D", kPositionInterpolator2D}, {"ProximitySensor2D", kProximitySensor2D},
    {"ProximitySensor", kProximitySensor}, {"QuantizationParameter", kQuantizationParameter},
    {"Rectangle", kRectangle}, {"ScalarInterpolator", kScalarInterpolator}, {"Script", kScript},
    {"Shape", kShape}, {"Sound", kSound}, {"Sound2D", kSound2D}, {"Sphere", kSphere},
    {"SphereSensor", kSphereSensor}, {"SpotLight", kSpotLight}, {"Switch", kSwitch}, {"TermCap", kTermCap},
    {"Text", kText}, {"TextureCoordinate", kTextureCoordinate}, {"TextureTransform", kTextureTransform},
    {"TimeSensor", kTimeSensor}, {"TouchSensor", kTouchSensor}, {"Transform", kTransform},
    {"Transform2D", kTransform2D}, {"Valuator", kValuator}, {"Viewpoint", kViewpoint},
    {"VisibilitySensor", kVisibilitySensor}, {"Viseme", kViseme}, {"WorldInfo", kWorldInfo},
    {"AcousticMaterial", kAcousticMaterial}, {"AcousticScene", kAcousticScene},
    {"ApplicationWindow", kApplicationWindow}, {"BAP", kBAP}, {"BDP", kBDP}, {"Body", kBody},
    {"BodyDefTable", kBodyDefTable}, {"BodySegmentConnectionHint", kBodySegmentConnectionHint},
    {"DirectiveSound", kDirectiveSound}, {"Hierarchical3DMesh", kHierarchical3DMesh},
    {"MaterialKey", kMaterialKey}, {"PerceptualParameters", kPerceptualParameters},
    {"TemporalTransform", kTemporalTransform}, {"TemporalGroup", kTemporalGroup},
    {"ServerCommand", kServerCommand}, {"InputSensor", kInputSensor}, {"MatteTexture", kMatteTexture},
    {"MediaBuffer", kMediaBuffer}, {"MediaControl", kMediaControl}, {"MediaSensor", kMediaSensor},
    {"BIFSConfig", kBIFSConfig},
};
// clang-format on

} // namespace

// The views and spans handed out refer to constants with static storage and stay valid for the
// whole run, on which the keys of the map in find() rely.
std::span<const SG_NodeType, SG_NodeTypeTable::kCount> SG_NodeTypeTable::getTypes()
{
    // An array turns into a span of fixed extent only if the sizes are equal, so a type added or
    // dropped without a change to kCount does not compile.
    return kTypes;
}
