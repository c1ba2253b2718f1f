// The methods of SFVec2f, SFVec3f, SFRotation and SFColor, and the table of these classes.

#include "player/presenter/ScriptNode/ES_VectorClass.h"

#include <bit>

namespace {

// The same functions serve several classes, so the class comes from the data attached to the call
// and not from the object. The cast is unchecked: these methods may be attached only to classes of
// the table below.
const ES_VectorClass& classOf(const ES_Call& call)
{
    return static_cast<const ES_VectorClass&>(call.dataAs<ES_Class>());
}

const ES_VectorClass& vec3f()
{
    return ES_VectorClass::of(SG_Type::kSFVec3f);
}

/// Turns a function of the object's components into a method.
template <bool (*Method)(const ES_Call&, const ES_Vector&)>
bool onValues(const ES_Call& call)
{
    // Reads the object's components through its properties, so a method sees a copy and works
    // alike on free and bound objects. If reading fails, the method does not run.
    const auto values = classOf(call).getValues(call.cx, call.self);
    return values && Method(call, *values);
}

// The result is a new object of the method's own class, and the one it was called on stays
// unchanged.
bool give(const ES_Call& call, const ES_Vector& values)
{
    return call.give(classOf(call).create(call.cx, values));
}

/// Only SFVec2f says what was wrong with an argument.
bool refuse(const ES_Call& call, const char* message)
{
    // A null message is allowed and logs nothing. The result is false in every case, so a caller
    // can return it directly.
    if (message && classOf(call).getType() == SG_Type::kSFVec2f)
        ES_ERROR("%s", message);
    return false;
}

constexpr const char* kNotAnObject = "Not an Object\n";
constexpr const char* kNullObject = "Not a valid Object\n";
constexpr const char* kNotANumber = "Not a valid Numeric\n";

// Reads the first argument if it is of the given type. Otherwise the message depends on what came:
// an object of another class has a fixed one, null takes ifNull, and all else, a missing argument
// included, takes ifNoObject. So add logs a line for a number but stays silent for null.
std::optional<ES_Vector> operand(const ES_Call& call, const ES_VectorClass& type,
                                 const char* ifNoObject = nullptr, const char* ifNull = nullptr)
{
    const JS::HandleValue value = call.args.get(0);
    if (type.isInstance(value))
        return type.getValues(call.cx, &value.toObject());
    refuse(call, value.isObject() ? "Not a SFVect2f Object\n" : value.isNull() ? ifNull : ifNoObject);
    return std::nullopt;
}

bool toString(const ES_Call& call, const ES_Vector& a)
{
    return call.give(classOf(call).format(a));
}

bool add(const ES_Call& call, const ES_Vector& a)
{
    const auto b = operand(call, classOf(call), kNotAnObject);
    return b && give(call, ES_add(a, *b));
}

bool subtract(const ES_Call& call, const ES_Vector& a)
{
    const auto b = operand(call, classOf(call), kNotAnObject, kNullObject);
    return b && give(call, ES_add(a, ES_scale(*b, -1)));
}

bool dot(const ES_Call& call, const ES_Vector& a)
{
    const auto b = operand(call, classOf(call), nullptr, kNullObject);
    return b && call.give(ES_dot(a, *b));
}

bool cross(const ES_Call& call, const ES_Vector& a)
{
    const auto b = operand(call, vec3f());
    return b && give(call, ES_cross(a, *b));
}

bool multiply(const ES_Call& call, const ES_Vector& a)
{
    // Only a real number will do; the string "2" is not converted.
    if (!call.args.get(0).isNumber())
        return refuse(call, kNotANumber);
    return give(call, ES_scale(a, call.args[0].toNumber()));
}

bool divide(const ES_Call& call, const ES_Vector& a)
{
    if (!call.args.get(0).isNumber())
        return refuse(call, kNotANumber);
    const double divisor = call.args[0].toNumber();
    // Minus zero equals 0 and is refused too. NaN does not, so it passes and makes the components
    // NaN.
    return divisor != 0 ? give(call, ES_scale(a, 1 / divisor)) : refuse(call, "divide by zero\n");
}

bool length(const ES_Call& call, const ES_Vector& a)
{
    return call.give(std::sqrt(ES_dot(a, a)));
}

// Divides by the length: (3, 4) has length 5 and becomes (0.6, 0.8).
bool normalize(const ES_Call& call, const ES_Vector& a)
{
    return give(call, ES_scale(a, 1 / std::sqrt(ES_dot(a, a))));
}

bool getAxis(const ES_Call& call, const ES_Vector& rotation)
{
    // The SFVec3f class stores only its own three components, so the angle in the fourth place is
    // dropped.
    return call.give(vec3f().create(call.cx, rotation));
}

bool setAxis(const ES_Call& call)
{
    const auto axis = operand(call, vec3f());
    // Setting through the SFVec3f class touches x, y and z alone, so the rotation keeps its angle.
    // This works because both classes take these names from kAxes.
    return axis && vec3f().setValues(call.cx, call.self, *axis);
}

bool inverse(const ES_Call& call, const ES_Vector& rotation)
{
    return give(call, {rotation[0], rotation[1], rotation[2], -rotation[3]});
}

bool compose(const ES_Call& call, const ES_Vector& first)
{
    // The order of the product matters. Since multVec puts the conjugate on the left, a vector
    // turned by the result is turned by the first rotation and then by the second.
    const auto second = operand(call, classOf(call));
    return second
           && give(call, rotationFromQuaternion(quaternionMultiply(quaternionFromRotation(first),
                                                                   quaternionFromRotation(*second))));
}

bool multVec(const ES_Call& call, const ES_Vector& rotation)
{
    const auto v = operand(call, vec3f());
    if (!v)
        return false;
    const ES_Quaternion q = quaternionFromRotation(rotation);
    // The vector travels as a quaternion with real part 0, and the turned vector is read back from
    // x, y and z.
    const ES_Quaternion turned =
        quaternionMultiply(ES_conjugate(q), quaternionMultiply({0, (*v)[0], (*v)[1], (*v)[2]}, q));
    return call.give(vec3f().create(call.cx, {turned.x, turned.y, turned.z}));
}

/// Goes the way that the two quaternions give, which need not be the shorter one.
bool slerp(const ES_Call& call, const ES_Vector& from)
{
    constexpr double kParallel = 1 - 1e-14;
    // A missing t becomes -1 and so fails the range test, as NaN does. The target is looked at
    // only once the count of arguments and t are right.
    const double t = call.numberOr(1, -1);
    const auto to = call.args.length() == 2 && t >= 0 && t <= 1 ? operand(call, classOf(call)) : std::nullopt;
    if (!to)
        return false;
    // Seen as plain vectors of four numbers, the quaternions can use the same dot, scale and add
    // as the other classes.
    const auto a = std::bit_cast<ES_Vector>(quaternionFromRotation(from));
    const auto b = std::bit_cast<ES_Vector>(quaternionFromRotation(*to));
    // Near-parallel quaternions would make sin(theta) almost 0 as a divisor. The absolute value
    // also catches opposite ones, which stand for the same rotation. The start is then given back
    // whatever t is.
    if (std::abs(ES_dot(a, b)) > kParallel)
        return give(call, from);
    const double theta = std::acos(ES_dot(a, b));
    // The weights are 1 and 0 at t = 0, and 0 and 1 at t = 1. Halfway through a theta of 90
    // degrees both are about 0.707.
    const ES_Vector blend = ES_add(ES_scale(a, std::sin((1 - t) * theta) / std::sin(theta)),
                                   ES_scale(b, std::sin(t * theta) / std::sin(theta)));
    return give(call, rotationFromQuaternion(std::bit_cast<ES_Quaternion>(blend)));
}

bool setHSV(const ES_Call& call)
{
    const double h = call.numberOr(0, 0);
    const double s = call.numberOr(1, 0);
    const double v = call.numberOr(2, 0);
    // Without saturation the colour is grey and the hue has no meaning, so this comes before the
    // hue is checked: any h is accepted here.
    if (s == 0)
        return classOf(call).setValues(call.cx, call.self, {v, v, v});
    // Written as a negation so that NaN is refused as well.
    if (!(h >= 0 && h <= 1)) {
        ES_WARNING("Invalid HSV Setting !\n");
        return false;
    }
    double sector = 0;
    // Splits the hue into one of six sectors and the way through it. With h = 0.5 and s = v = 1,
    // the sector is 3 and f is 0, so p = 0 and q = 1, and {p, q, v} gives 0 1 1.
    const double f = std::modf(h * 6, &sector);
    const double p = v * (1 - s);
    const double q = v * (1 - s * f);
    const double t = v * (1 - s * (1 - f));
    const ES_Vector sectors[] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    // A hue of exactly 1 gives sector 6, which wraps to 0, the same red as hue 0. A v that takes a
    // component out of 0..1 is refused by setValues, and the colour keeps its old value.
    return classOf(call).setValues(call.cx, call.self, sectors[static_cast<size_t>(sector) % 6]);
}

bool getHSV(const ES_Call& call, const ES_Vector& color)
{
    const auto [r, g, b, unused] = color;
    const double value = std::max({r, g, b});
    const double range = value - std::min({r, g, b});
    // Black has value 0 and would divide by it, so its saturation is set to 0.
    const double saturation = value != 0 ? range / value : 0;
    double hue = 0;
    // A saturation other than 0 also means that range is not 0, so the divisions are defined.
    // Greys keep hue 0.
    if (saturation != 0)
        hue = (r == value ? (g - b) / range : g == value ? (b - r) / range + 2 : (r - g) / range + 4) / 6;
    // The hue is negative when red is largest and blue exceeds green: 1 0 0.5 gives -1/12, which
    // becomes 11/12.
    return call.give(ES_newNumberArray(call.cx, std::array{hue < 0 ? hue + 1 : hue, saturation, value}));
}

// Scripts know subtraction as "substract". SFVec2f has all but the first of these.
constexpr ES_Method kVectorMethods[] = {
    {"cross", onValues<cross>, 1},         {"add", onValues<add>, 1},
    {"divide", onValues<divide>, 1},       {"dot", onValues<dot>, 1},
    {"length", onValues<length>},          {"multiply", onValues<multiply>, 1},
    {"normalize", onValues<normalize>, 1}, {"substract", onValues<subtract>, 1},
    {"toString", onValues<toString>},
};
// Here "multiply" takes another rotation and joins the two, unlike the vectors' method of that
// name, which takes a number.
constexpr ES_Method kRotationMethods[] = {
    {"getAxis", onValues<getAxis>},    {"inverse", onValues<inverse>}, {"multiply", onValues<compose>, 1},
    {"multVec", onValues<multVec>, 1}, {"setAxis", setAxis, 1},        {"slerp", onValues<slerp>, 2},
    {"toString", onValues<toString>},
};
constexpr ES_Method kColorMethods[] = {
    {"setHSV", setHSV, 3}, {"getHSV", onValues<getHSV>}, {"toString", onValues<toString>}};

// The classes take the first two, the first three or all four of these names, so their order fixes
// the component numbers of all three.
constexpr const char* kAxes[] = {"x", "y", "z", "angle"};
constexpr const char* kPrimaries[] = {"r", "g", "b"};

constexpr ES_VectorClass kClasses[] = {
    {SG_Type::kSFVec2f, "SFVec2f", std::span(kAxes).first(2), std::span(kVectorMethods).subspan(1)},
    {SG_Type::kSFVec3f, "SFVec3f", std::span(kAxes).first(3), kVectorMethods},
    {SG_Type::kSFRotation, "SFRotation", kAxes, kRotationMethods},
    {SG_Type::kSFColor, "SFColor", kPrimaries, kColorMethods},
};

} // namespace

// Null for any type but the four in the table. ES_VectorClass::of dereferences the result, so it
// may be asked only for those four.
const ES_Class* ES_findVectorClass(SG_Type type)
{
    const auto found = std::ranges::find(kClasses, type, &ES_VectorClass::getType);
    return found != std::end(kClasses) ? found : nullptr;
}
