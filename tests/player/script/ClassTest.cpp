/*
 * Runs short scripts against the classes that a Script has for field values, nodes and the
 * Browser, and compares the result as text, in some rows together with a piece of a message. The
 * tests only hand tables of such rows to expectResults. Names that a row uses without making them,
 * such as ints, points or both, are fields of the Script, and they start afresh for a row:
 * points[1] is 3 4 again after an earlier row has replaced the list. An array's elements come
 * joined by commas, with nothing between the commas for null or undefined.
 */
#include "tests/player/script/Fixture.h"

namespace {

// Assignment to a plain field converts the value to the field's type, so the rows read the field
// back after writing it. An assignment expression itself gives its right-hand side, which is why
// the map uses (n = v, n).
TEST(ScriptClasses, PlainValues)
{
    // 2 ** 32 + 7 keeps its low 32 bits, 7, and 2 ** 31 wraps to the lowest integer. An SFFloat
    // keeps single precision, so 0.1 reads back as Math.fround(0.1), while an SFTime still gives
    // 0.1. A Symbol has no number, and the script can catch the TypeError. Characters up to 0xFF
    // pass as one byte in both directions.
    expectResults({
        {"flag = 1; n = -(2 ** 31); real = '2.5'; time = 0.1; [flag, n, real, time]",
         "true,-2147483648,2.5,0.1"},
        {"real = 0.1; real == Math.fround(0.1)", "true"},
        // An SFInt32 converts as the script's own integer operators do.
        {"[3.7, -3.7, NaN, '5', 'x', 2 ** 31, 2 ** 32 + 7, true].map(v => (n = v, n))",
         "3,-3,0,5,0,-2147483648,7,1"},
        {"try { n = Symbol(); } catch (e) { 'caught ' + e.name }", "caught TypeError"},
        {"'\xE9'.charCodeAt(0) + String.fromCharCode(0xFC)", "233\xFC"},
    });
}

// Arithmetic on vectors gives new objects and leaves the operands alone: v.add(v) is 2 4 6, less
// v.divide(2), 0.5 1 1.5, is 1.5 3 4.5, and v.dot(v.multiply(2)) is still 2 * (1 + 4 + 9) = 28.
// Assigning to a field such as place instead writes into the object that already stands for it, so
// v, taken before, sees the new numbers.
TEST(ScriptClasses, Vectors)
{
    // In the cross product the 's' is multiplied only by zeros, so the row shows that it became a
    // finite number, not which one. Hue 0.5 at full saturation is cyan, so the refused red of 2
    // was not clamped to 1, which would have made white. For setHSV(0.75, 0.5, 0.5) the least
    // component is 0.5 * (1 - 0.5) = 0.25, and red, halfway through its sector, is 0.375. Hue 1 is
    // the same as 0 and reads back so.
    expectResults({
        {"new SFVec3f(1, 's', 3).cross(new SFVec3f(0, 1, 0))", "-3.000000 0.000000 1.000000"},
        {"v = SFVec2f(1, 4); v[0] = 3; [v.length(), v.normalize(), v instanceof SFVec2f, typeof v.cross]",
         "5,0.600000 0.800000,true,undefined"},
        {"v = new SFVec3f(1, 2, 3); [v.add(v).substract(v.divide(2)), v.dot(v.multiply(2))]",
         "1.500000 3.000000 4.500000,28"},
        {"isNaN(new SFVec3f().normalize().x)", "true"},
        {"new SFVec2f().divide(0)", "", "divide by zero"},
        {"new SFVec2f().add(new SFVec3f())", "", "Not a SFVect2f Object"},
        {"v = place; place = {x: 1, y: 2}; place[1] += 3; [v === place, v]", "true,1.000000 5.000000"},
        {"place.x = 'one'", "", "Unable to set the value!"},
        {"place = 5", "", "Not an Object"},
        {"color = {r: 2, g: 1, b: 1}; color.getHSV()", "0.5,1,1", "Value Out Of Boundaries (2.0"},
        {"[0.125, 0.25, 0.375, 0.625, 0.75, 0.875, 1].map(h => (color.setHSV(h, 1, 1), color.getHSV()[0]))",
         "0.125,0.25,0.375,0.625,0.75,0.875,0"},
        {"color.setHSV(0.75, 0.5, 0.5); color", "0.375000 0.250000 0.500000"},
        {"color.setHSV(-0.1, 1, 1)", "", "Invalid HSV Setting !"},
        {"new SFColor(2, 0, 0).r", "undefined", "Values out of Boundaries (r=2.000000,"},
    });
}

// A third of a turn about (1, 1, 1) takes x to y, y to z and z to x, and so does a quarter about x and then
// z.
TEST(ScriptClasses, Rotations)
{
    // Numbers left out come from 0 0 1 0, which is also how no turn at all is written:
    // SFRotation(4) has the axis 4 0 1, and setAxis keeps the angle of 2. A single vector becomes
    // the axis as it is, not normalized, with angle 0. Between opposite vectors the cross product
    // is zero and gives no axis, so one has to be chosen; the 25 pairs include such a case and a
    // vector of length 1e-9. Slerp by 0.25 from angle 1 to 2 gives 1.25.
    expectResults({
        {"new SFRotation(1, 1, 1, 2 * Math.PI / 3).multVec(new SFVec3f(1, 2, 3))",
         "3.000000 1.000000 2.000000"},
        {"new SFRotation(1, 0, 0, Math.PI / 2).multiply(new SFRotation(0, 0, 1, Math.PI / 2))",
         "0.577350 0.577350 0.577350 2.094395"},
        {"r = new SFRotation(1, 2, 3, 1); r.multiply(r.inverse())", "0.000000 0.000000 1.000000 0.000000"},
        {"r = new SFRotation(1, 0, 0, 1); [r.slerp(r, .5).angle, r.slerp(new SFRotation(1, 0, 0, 2), .25)]",
         "1,1.000000 0.000000 0.000000 1.250000"},
        {"[new SFRotation(new SFVec3f(0, 0, 1), 0.5), new SFRotation(new SFVec3f(0, 2, 0)),"
         "new SFRotation(new SFVec3f(1, 0, 0), new SFVec3f(0, 1, 0)),"
         "new SFRotation(new SFVec3f(2, 0, 0), new SFVec3f(-1, 1, 0))].join('; ')",
         "0.000000 0.000000 1.000000 0.500000; 0.000000 2.000000 0.000000 0.000000; "
         "0.000000 0.000000 1.000000 1.570796; 0.000000 0.000000 1.000000 2.356194"},
        // Turning one vector towards another gives the other's direction, parallel or not.
        {"v = [[1, 2, 3], [-2, 0.5, 4], [0, -5, 0], [-1, -2, -3], [1e-9, 0, 0]].map(c => new SFVec3f(...c));"
         "v.flatMap(a => v.map(b => new SFRotation(a, b).multVec(a).normalize().substract(b.normalize())"
         ".length() < 1e-6)).every(Boolean)",
         "true"},
        {"u = new SFVec3f(1, 0, 0); [new SFRotation(u, u.multiply(-3)), new SFRotation(u, new SFVec3f())]",
         "0.000000 0.000000 1.000000 3.141593,0.000000 0.000000 1.000000 0.000000"},
        {"turn.slerp(turn, 1.5)", "", "call function [go] failed"},
        {"turn[3] = 2; turn.setAxis(new SFRotation(4).getAxis()); turn",
         "4.000000 0.000000 1.000000 2.000000"},
    });
}

// Vectors are rows here, with the translation in the last row: multVecMatrix applies it, and
// multMatrixVec finds it only in the transposed matrix. The first row scales 1 1 1 to 2 2 2, turns
// it to -2 2 2, then moves it by 1 2 3 to -1 4 5.
TEST(ScriptClasses, Matrices)
{
    // About the centre (1, 0) the point (2, 1) lies at (1, 1), on the stretched diagonal; three
    // times that, plus the centre, is (4, 3). Elements left out are those of the identity, so
    // element 1 is 2 * 5 = 10 for m times k, but 5 * 1 = 5 for k times m. A bad element in an
    // assigned array is reported and skipped, and the 7 before it stays. A matrix with a row of
    // zeros has no inverse, and its result is not finite.
    expectResults({
        {"m = new VrmlMatrix(); m.setTransform(new SFVec3f(1, 2, 3), new SFRotation(0, 0, 1, Math.PI / 2),"
         "new SFVec3f(2, 2, 2), new SFRotation(), new SFVec3f()); p = m.multVecMatrix(new SFVec3f(1, 1, 1));"
         "[p, m.inverse().multVecMatrix(p), m.transpose().multMatrixVec(new SFVec3f())]",
         "-1.000000 4.000000 5.000000,1.000000 1.000000 1.000000,1.000000 2.000000 3.000000"},
        // Stretches threefold along the diagonal through (1, 0).
        {"new VrmlMatrix().setTransform(new SFVec3f(), turn, new SFVec3f(3, 1, 1), new SFRotation(0, 0, 1,"
         "Math.PI / 4), new SFVec3f(1, 0, 0)).multVecMatrix(new SFVec3f(2, 1, 5))",
         "4.000000 3.000000 5.000000"},
        {"m = new VrmlMatrix(2); k = new VrmlMatrix(1, 5); [m.multRight(k).array[1], m.multLeft(k).array[1]]",
         "10,5"},
        {"m = new VrmlMatrix(); m.array = [7, 'x']; m",
         "[ [7.000000 0.000000 0.000000 0.000000] [0.000000 1.000000 0.000000 0.000000]"
         " [0.000000 0.000000 1.000000 0.000000] [0.000000 0.000000 0.000000 1.000000] ]",
         "Element [1] is not a valid number!"},
        {"new VrmlMatrix(0).inverse().array.every(isFinite)", "false"},
        {"new VrmlMatrix().setTransform(1, 2, 3, 4)", "", "Invalid Number of Arguments (4)(5 required)"},
        {"v = new SFVec3f(); new VrmlMatrix().setTransform(v, turn, v, turn, color)", "",
         "Invalid Center argument"},
        {"v = new SFVec3f(); new VrmlMatrix().getTransform(v, turn, v)", "undefined", "not yet implemented"},
    });
}

// Writing past the end or raising the length fills the gap with the type's zero value, and
// elements cut off do not come back: 9 0 2 cut to one and raised to three is 9 0 0. Unlike a plain
// SFInt32 field, an element refuses a string and keeps its number.
TEST(ScriptClasses, ListsOfPlainValues)
{
    // The last loop has no condition and ends only by the limit on text. Array(10).join puts nine
    // separators together, so each turn adds nine million characters. An index or length of 2e9
    // has to fail instead of filling the list up to it.
    expectResults({
        {"ints = new MFInt32(9); ints[2] = 2.9; s = String(ints); ints.length = 1; t = String(ints);"
         "ints.length = 3; [s, t, ints]",
         "[ 9, 0, 2 ],[ 9 ],[ 9, 0, 0 ]"},
        {"free = new MFInt32(1, 2); free[4] = 9; [free.length, free]", "5,[ 1, 2, 0, 0, 9 ]"},
        {"free = new MFString('a', 'b'); free.length = 1; free.length = 2; texts = free; [free[1] === '', "
         "texts]",
         R"(true,[ "a", "" ])"},
        {"ints.length = 1.5", "", "MFInt32, invalid array length!"},
        {"free = new MFBool(); free.length = -1", "", "MFBool, invalid array length!"},
        {"flags[1] = true; reals = new MFFloat(); texts[1] = String.fromCharCode(34); [flags, reals, texts]",
         R"([ false, true ],[ ],[ "x", "\"" ])"},
        {"times", "[ 0.500000 ]"},
        {"ints[0] = 's'; ints[0]", "1", "*vp (value pointed is not a double value"},
        {"reals[9]", "0", "MFFloat_getProperty, out of bound!"},
        {"new MFBool(true, 0)", "", "call function [go] failed"},
        {"ints = reals", "", "Not a MFInt32 Object"},
        {"ints[-1] = 1", "", "out of bound"},
        {"ints[2e9] = 1", "", "out of bound"},
        {"free = new MFInt32(); free.length = 2e9", "", "out of bound"},
        {"long = Array(10).join('x'.repeat(1e6)); for (i = 0; ; ++i) texts[i] = long", "",
         "MFString, too much text!"},
    });
}

// An element is an object that stands for its place in the list, so p === points[0] holds after
// the list is assigned. The values must all be read before any is written: p was 1 2 and its place
// becomes 3 4, and writing in step with reading could give 3 4 twice. A list made with new shares
// its arguments, as v.x = 1 shows through list[0].
TEST(ScriptClasses, ListsOfVectors)
{
    // In the colour row the second element stays blue: the value with red 2 is refused as a whole,
    // not taken in part.
    expectResults({
        {"points = new MFVec2f(points[1]); points[2] = new SFVec2f(5); points",
         "[ 3.000000 4.000000, 0.000000 0.000000, 5.000000 0.000000 ]"},
        {"free = new MFRotation(new SFRotation(1, 0, 0, 1)); free.length = 2; free.length = 3; free.length = "
         "2;"
         "[free, free[2], free[1] instanceof SFRotation]",
         "[ 1.000000 0.000000 0.000000 1.000000, 0.000000 0.000000 1.000000 0.000000 ],,true"},
        {"colors = new MFColor(new SFColor(1, 0, 0), new SFColor(0, 0, 1)); c = new SFColor();"
         "c.r = 2; colors[1] = c; colors",
         "[ 1.000000 0.000000 0.000000, 0.000000 0.000000 1.000000 ]", "Values out of Boundaries (r=2"},
        {"p = points[0]; points = new MFVec2f(points[1], p); [p === points[0], points]",
         "true,[ 3.000000 4.000000, 1.000000 2.000000 ]"},
        {"v = new SFVec3f(); list = new MFVec3f(v); v.x = 1; [list[0].x, list.length, points[2]]", "1,1,"},
        {"colors[0].g = 1.5", "", "Value Out Of Boundaries (1.5"},
        {"new MFVec2f()[0] = new SFVec2f()", "", "No private Data defined"},
        {"new MFRotation(turn, color)", "", "Arg[1] Not a SFRotation Object"},
        {"points[0] = color", "", "Not a SFVec2f Object"},
        {"points[2e6] = place", "", "out of bound"},
    });
}

// The pixels always number width times height, so one value given for a 2 by 1 image is followed
// by a 0.
TEST(ScriptClasses, Images)
{
    // 0xFF0000FE has its top bit set and is negative as an SFInt32; >>> 0 makes it unsigned again
    // for the hexadecimal text. Sides of 4096 are accepted, and only reading their 16777216 pixels
    // fails, while 4000 by 1e6 is 4e9, beyond a signed 32-bit count, and fails when the size is
    // set.
    expectResults({
        {"image = new SFImage(2, 1, 3, new MFInt32(0xFF8000)); image", "2 1 3 [ 16744448, 0 ]"},
        {"ints[0] = 0xFF0000FE; image = new SFImage(1, 1, 4, ints); (image[3][0] >>> 0).toString(16)",
         "ff0000fe"},
        {"new SFImage(2, 1, 1, [255, 0])", "", "Invalid array argument"},
        {"image.array = reals", "", "Invalid type for array"},
        {"image.x = image.y = 4096; image.array", "", "out of bound"},
        {"image.x = -1", "", "invalid image size"},
        {"image.x = 4000; image.y = 1e6", "", "invalid image size"},
    });
}

// Scale x is 1 for a and 2 for b, which is how the rows tell which node they have reached. Empty
// places in a list of nodes read as null.
TEST(ScriptClasses, Nodes)
{
    // Reading b.scale twice gives the same object. One taken from the node in a must not outlive
    // it: after a = b, kept reports that its field is gone instead of reading b's or stale memory.
    expectResults({
        {"both[0] = b; both[3] = a; [a, both, both[0], both[0].scale.x, both[2], both[3].scale.x, "
         "both.length]",
         "a{},both{},Transform2D{},2,,1,4", "Can't find the related SG_Field (toString)"},
        {"both = new MFNode(b); s = [both.length, both[0].scale.x]; both.length = 0; [s, both.length, "
         "both[0]]",
         "1,2,0,"},
        {"free = new MFNode(a); free.length = 2; both = free; [free[1] === null, both[1] === null, "
         "both.length]",
         "true,true,2"},
        {"was = none; none = b; [was === null, none.scale.y, b.scale === b.scale]", "true,2,true"},
        {"a.scale = 1; a.nothing", "undefined", "Can't find the related SG_Field (nothing)"},
        {"kept = a.scale; a = b; kept.x", "", "Related SG_SFVec2f not found!"},
        {"kept = a.children; a = b; kept.length", "", "Related SG_MFNode not found!"},
        {"a = color", "", "No Private data"},
        {"typeof SFNode", "undefined"},
    });
}

// Calls that are not supported return a text instead of throwing, so the script goes on, and the
// log names the call.
TEST(ScriptClasses, Browser)
{
    // The addRoute rows get one check further each time: the number of arguments, the kind of the
    // node, the name of the field, and last whether the two types match.
    expectResults({
        {"with (Browser) [getName(), getVersion(), createVrmlFromURL(), createVrmlFromURL()]",
         "Quorvan Browser,R1.0,Feature not supported in MPEG-4,Feature not supported in MPEG-4",
         "Script S, line 1: Browser.createVrmlFromURL is not supported here, and gives \"Feature not "
         "supported in "
         "MPEG-4\""},
        {"Browser.createVrmlFromString('Group {}')", "Feature not supported in MPEG-4",
         "Browser.createVrmlFromString is not supported here"},
        {"Browser.replaceWorld(new MFNode())", "Feature not supported in this release",
         "Browser.replaceWorld is not supported here"},
        {"new SFNode('Group {}')", "", "SFNode is not defined"},
        {"new SFNode('Group {}')", "",
         "Script S: new SFNode is not supported here: this player does not make nodes from text"},
        {"print('one', 2)", "undefined", "[warning:javascript] 2"},
        {"Browser.addRoute(a, 'scale', b)", "", "Invalid Number of Arguments (3)(4 required)"},
        {"Browser.addRoute(a, 'scale', color, 'r')", "", "Invalid toNode argument"},
        {"Browser.addRoute(a, 'scale', b, 'x')", "", "Cannot find related SG_Field for ToEventIn"},
        {"Browser.addRoute(a, 'scale', b, 'rotationAngle')", "", "Cannot route SFVec2f to SFFloat"},
        {"Browser.loadURL(texts, 'x')", "", "Invalid Parameter argument"},
        {"Browser.setDescription(1)", "", "Invalid description argument"},
    });
}

} // namespace
