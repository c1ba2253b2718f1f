// VrmlMatrix. Its sixteen numbers are an ordinary array in the property "array", which scripts may change.

#include "general/util/UT_Text.h"
#include "player/presenter/ScriptNode/ES_VectorClass.h"

#include <bit>

namespace {

/// Entries that the array lacks are the identity's.
std::optional<ES_Matrix> VrmlMatrix_getArray(JSContext* cx, JS::HandleObject object)
{
    // Starting from the identity means that an entry which is no number is logged and keeps its
    // identity value, as a missing one does. An array holding just 2 gives a scaling of x by 2.
    // Only a failing engine call gives no matrix at all.
    ES_Matrix matrix = matrixIdentity();
    JS::RootedValue value(cx);
    if (!JS_GetProperty(cx, object, "array", &value))
        return std::nullopt;
    if (!value.isObject()) {
        ES_ERROR("array property is not a valid ArrayObject");
        return matrix;
    }
    const JS::RootedObject array(cx, &value.toObject());
    uint32_t length = 0;
    if (!JS::GetArrayLength(cx, array, &length))
        return std::nullopt;
    // Entries after the sixteenth are ignored, however long a script has made the array.
    for (uint32_t i = 0; i < length && i < matrix.size(); ++i) {
        if (!JS_GetElement(cx, array, i, &value)) {
            ES_ERROR("Unable to get the element [%u] for the ArrayObject", i);
            return std::nullopt;
        }
        if (value.isNumber())
            matrix[i] = value.toNumber();
        else
            ES_ERROR("Element [%u] is not a valid number!", i);
    }
    return matrix;
}

// Puts a new array in the property instead of writing into the old one, so a script that has kept
// the old array does not see the change.
bool VrmlMatrix_setArray(JSContext* cx, JS::HandleObject object, const ES_Matrix& matrix)
{
    const JS::RootedValue array(cx, JS::ObjectOrNullValue(ES_newNumberArray(cx, matrix)));
    return array.isObject() && JS_SetProperty(cx, object, "array", array);
}

// Results go into a new object, so the methods that end here leave the matrix they were called on
// unchanged.
bool give(const ES_Call& call, const ES_Matrix& matrix)
{
    const JS::RootedObject object(call.cx, ES_getMatrixClass().newObject(call.cx));
    return object && VrmlMatrix_setArray(call.cx, object, matrix) && call.give(object);
}

/// Turns a function of the object's entries into a method.
template <bool (*Method)(const ES_Call&, const ES_Matrix&)>
bool onEntries(const ES_Call& call)
{
    // The entries are read anew at each call, because a script may have changed the array in
    // between. Method runs only if they could be read.
    const auto matrix = VrmlMatrix_getArray(call.cx, call.self);
    return matrix && Method(call, *matrix);
}

struct Parameter {
    SG_Type type;
    const char* role;
};

// The order is that of the arguments of setTransform. A shorter call reads a prefix:
// readArguments<3> takes translation, rotation and scale.
constexpr Parameter kTransformParameters[] = {
    {SG_Type::kSFVec3f, "Translation"}, {SG_Type::kSFRotation, "Rotation"},
    {SG_Type::kSFVec3f, "Scale"},       {SG_Type::kSFRotation, "ScaleOrientation"},
    {SG_Type::kSFVec3f, "Center"},
};

/// The arguments, which must be exactly the first `Count` parameters.
template <unsigned Count>
std::optional<std::array<ES_Vector, Count>> readArguments(const ES_Call& call,
                                                          std::span<const Parameter> parameters)
{
    if (!call.expectCount(Count))
        return std::nullopt;
    std::array<ES_Vector, Count> arguments;
    for (unsigned i = 0; i < Count; ++i) {
        const ES_VectorClass& type = ES_VectorClass::of(parameters[i].type);
        const auto values = type.getValues(call.cx, call.expectObject(i, type, parameters[i].role));
        // One unreadable argument refuses the whole call, so a caller gets all the vectors or
        // none.
        if (!values)
            return std::nullopt;
        arguments[i] = *values;
    }
    return arguments;
}

// Points are row vectors, so the offset stands in the last row. The point (1, 2, 3, 1) times the
// translation by (5, 0, 0) gives (6, 2, 3, 1).
ES_Matrix translation(const ES_Vector& v)
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, v[0], v[1], v[2], 1};
}

ES_Matrix scaling(const ES_Vector& v)
{
    return {v[0], 0, 0, 0, 0, v[1], 0, 0, 0, 0, v[2], 0, 0, 0, 0, 1};
}

ES_Matrix transposed(const ES_Matrix& matrix)
{
    ES_Matrix result;
    // Entry 6, in row 1 and column 2, comes from entry 6 % 4 * 4 + 6 / 4 = 9, in row 2 and column
    // 1.
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = matrix[i % 4 * 4 + i / 4];
    return result;
}

bool setTransform(const ES_Call& call)
{
    const auto arguments = readArguments<5>(call, kTransformParameters);
    if (!arguments)
        return false;
    const auto& [offset, rotation, scale, scaleOrientation, center] = *arguments;
    const ES_Quaternion orientation = quaternionFromRotation(scaleOrientation);
    ES_Matrix matrix = matrixIdentity();
    // Each step is multiplied on the right, so the list reads in the order in which a point meets
    // the steps, and reordering it changes the result. The scaling acts along axes turned by the
    // scale orientation, which is why it stands between the conjugate and the orientation itself.
    // With center (1, 0, 0), scale (2, 1, 1), translation (5, 0, 0) and no rotations, x = 3 goes
    // to 2, 4, 5 and then 10.
    for (const ES_Matrix& step :
         {translation(ES_scale(center, -1)), matrixFromQuaternion(ES_conjugate(orientation)), scaling(scale),
          matrixFromQuaternion(orientation), matrixFromQuaternion(quaternionFromRotation(rotation)),
          translation(center), translation(offset)})
        matrix = matrixMultiply(matrix, step);
    // Unlike the methods that use give, this one changes the object itself and returns it, so
    // calls can be chained.
    return VrmlMatrix_setArray(call.cx, call.self, matrix) && call.give(call.self);
}

bool getTransform(const ES_Call& call)
{
    if (!readArguments<3>(call, kTransformParameters))
        return false;
    ES_ERROR("VrmlMatrix.getTransform is not yet implemented");
    return true;
}

/// Gauss-Jordan elimination with partial pivoting. A singular matrix gives entries that are not finite.
bool inverse(const ES_Call& call, const ES_Matrix& matrix)
{
    using Rows = std::array<ES_Vector, 4>;
    // Every row operation on a is repeated on b. Once a has become the identity, b holds the
    // inverse.
    auto a = std::bit_cast<Rows>(matrix);
    auto b = std::bit_cast<Rows>(matrixIdentity());
    for (size_t c = 0; c < a.size(); ++c) {
        size_t pivot = c;
        // Picks the entry of column c with the largest absolute value, from the diagonal down.
        // Rows above c already have their pivots and must stay where they are. Without the swap, a
        // 0 on the diagonal would be divided by even in a matrix that has an inverse.
        for (size_t row = c + 1; row < a.size(); ++row)
            pivot = std::abs(a[row][c]) > std::abs(a[pivot][c]) ? row : pivot;
        std::swap(a[c], a[pivot]);
        std::swap(b[c], b[pivot]);
        // Clears the column above the diagonal as well as below it, so no back substitution is
        // needed.
        for (size_t row = 0; row < a.size(); ++row) {
            if (row == c)
                continue;
            const double factor = -a[row][c] / a[c][c];
            a[row] = ES_add(a[row], ES_scale(a[c], factor));
            b[row] = ES_add(b[row], ES_scale(b[c], factor));
        }
        // b must be scaled before a: scaling a first would make a[c][c] equal to 1, and b would
        // then keep its old scale.
        b[c] = ES_scale(b[c], 1 / a[c][c]);
        a[c] = ES_scale(a[c], 1 / a[c][c]);
    }
    return give(call, std::bit_cast<ES_Matrix>(b));
}

bool transpose(const ES_Call& call, const ES_Matrix& matrix)
{
    return give(call, transposed(matrix));
}

std::optional<ES_Matrix> matrixArgument(const ES_Call& call)
{
    const JS::RootedObject other(
        call.cx, call.expectCount(1) ? call.expectObject(0, ES_getMatrixClass(), "Matrix") : nullptr);
    return other ? VrmlMatrix_getArray(call.cx, other) : std::nullopt;
}

// The argument becomes the left factor, so for row vectors its transformation comes before that of
// this matrix. multRight puts it after.
bool multLeft(const ES_Call& call, const ES_Matrix& matrix)
{
    const auto left = matrixArgument(call);
    return left && give(call, matrixMultiply(*left, matrix));
}

bool multRight(const ES_Call& call, const ES_Matrix& matrix)
{
    const auto right = matrixArgument(call);
    return right && give(call, matrixMultiply(matrix, *right));
}

// Treats the point as a column vector, so each row gives one component of the product. For the
// matrix of a translation by (5, 0, 0), the point (1, 2, 3) gives (1, 2, 3, 6) and, after the
// division, (1/6, 1/3, 1/2). To move points as setTransform lays the matrix out, multVecMatrix is
// the one to use; it gives (6, 2, 3).
bool multMatrixVec(const ES_Call& call, const ES_Matrix& matrix)
{
    constexpr Parameter kPoint[] = {{SG_Type::kSFVec3f, "Matrix"}};
    const auto arguments = readArguments<1>(call, kPoint);
    if (!arguments)
        return false;
    // The fourth component of an SFVec3f is 0, so the addition makes it 1, and translations and
    // projections take effect.
    const ES_Vector point = ES_add(arguments->front(), {0, 0, 0, 1});
    ES_Vector product;
    std::ranges::transform(std::bit_cast<std::array<ES_Vector, 4>>(matrix), product.begin(),
                           [&](const ES_Vector& row) { return ES_dot(row, point); });
    // Dividing by the fourth component brings the result back to three dimensions. If it is 0, the
    // components are not finite.
    return call.give(
        ES_VectorClass::of(SG_Type::kSFVec3f).create(call.cx, ES_scale(product, 1 / product[3])));
}

// A row vector times a matrix equals the transposed matrix times the same vector as a column.
bool multVecMatrix(const ES_Call& call, const ES_Matrix& matrix)
{
    return multMatrixVec(call, transposed(matrix));
}

bool toString(const ES_Call& call, const ES_Matrix& m)
{
    std::string text = "[";
    for (size_t i = 0; i < m.size(); i += 4)
        text += UT_format(" [%f %f %f %f]", m[i], m[i + 1], m[i + 2], m[i + 3]);
    return call.give(text + " ]");
}

// setTransform replaces the entries without looking at the old ones, so it is listed without
// onEntries; the methods that compute from the entries need that wrapper.
constexpr ES_Method kMethods[] = {
    {"setTransform", setTransform},
    {"getTransform", getTransform},
    {"inverse", onEntries<inverse>},
    {"transpose", onEntries<transpose>},
    {"multLeft", onEntries<multLeft>},
    {"multRight", onEntries<multRight>},
    {"multVecMatrix", onEntries<multVecMatrix>},
    {"multMatrixVec", onEntries<multMatrixVec>},
    {"toString", onEntries<toString>},
};

class MatrixClass final : public ES_Class {
public:
    constexpr MatrixClass() : ES_Class("VrmlMatrix", kMethods) {}

private:
    bool construct(const ES_Call& call) const override
    {
        ES_Matrix matrix = matrixIdentity();
        // Arguments left out keep the identity's entries, so a call without any gives the
        // identity.
        for (unsigned i = 0; i < matrix.size(); ++i)
            matrix[i] = call.numberOr(i, matrix[i]);
        return give(call, matrix);
    }
};

constexpr MatrixClass kMatrixClass;

} // namespace

const ES_Class& ES_getMatrixClass()
{
    return kMatrixClass;
}
