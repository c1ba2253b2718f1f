// Bounds on the text operations of scripts. A search or a split runs inside the engine, where no time limit
// can stop it, for a time and a memory that grow with the sizes of its texts; each such method of
// String.prototype is replaced by one that refuses texts larger than the setting script.maxText before the
// engine's own method runs, and the text that it makes is measured before the script may use it.

#include "player/presenter/ScriptNode/ES_TextGuard.h"

#include "general/os/OS_Config.h"

#include <js/RegExp.h>

#include <algorithm>
#include <array>
#include <span>

namespace {

constexpr double kMaxTextCharacters = 1 << 20;
/// A search compares up to every character of the receiver with every one of the pattern, and a pair costs
/// about as much as a character copied this many times over.
constexpr double kComparisonsPerCharacter = 4096;

/// What a method makes of the sizes of its receiver and arguments.
enum class Growth {
    kNone,       ///< Only its texts are measured.
    kSearch,     ///< It looks for its first argument in the receiver.
    kRepeat,     ///< Its result is the receiver times the first argument.
    kPad,        ///< Its result is as long as the first argument.
    kReplaceAll, ///< Every position of the receiver may take the replacement.
};

struct GuardedMethod {
    const char* name;
    unsigned argumentCount;
    std::array<bool, 2> texts; ///< Which of the first two arguments are texts, unless they are patterns.
    Growth growth = Growth::kNone;
};

constexpr GuardedMethod kMethods[] = {
    {"indexOf", 1, {true, false}, Growth::kSearch},
    {"lastIndexOf", 1, {true, false}, Growth::kSearch},
    {"includes", 1, {true, false}, Growth::kSearch},
    {"startsWith", 1, {true, false}},
    {"endsWith", 1, {true, false}},
    {"split", 2, {true, false}, Growth::kSearch},
    {"search", 1, {true, false}},
    {"match", 1, {true, false}},
    {"matchAll", 1, {true, false}},
    {"replace", 2, {true, true}, Growth::kReplaceAll},
    {"replaceAll", 2, {true, true}, Growth::kReplaceAll},
    {"concat", 1, {true, true}},
    {"repeat", 1, {false, false}, Growth::kRepeat},
    {"padStart", 2, {false, true}, Growth::kPad},
    {"padEnd", 2, {false, true}, Growth::kPad},
    {"localeCompare", 1, {true, false}},
    {"normalize", 0, {false, false}},
    {"toUpperCase", 0, {false, false}},
    {"toLowerCase", 0, {false, false}},
};

enum GuardSlot { kOriginalSlot, kMethodSlot };

double maxText()
{
    static const double limit = OS_getConfigDouble("script.maxText", kMaxTextCharacters);
    return limit;
}

/// The value as a string, unless it is a pattern or a function, which stay as they are; its length goes to
/// `length`.
bool measure(JSContext* cx, JS::MutableHandleValue value, double& length)
{
    if (value.isObject()) {
        const JS::RootedObject object(cx, &value.toObject());
        if (JS::IsCallable(object))
            return true;
        bool isPattern = false;
        if (!JS::ObjectIsRegExp(cx, object, &isPattern))
            return false;
        if (isPattern)
            return true;
    }
    JSString* text = JS::ToString(cx, value);
    if (!text)
        return false;
    value.setString(text);
    length = static_cast<double>(JS_GetStringLength(text));
    return true;
}

/// The length of the text that the method could make, or of the largest that it takes.
double largestText(const GuardedMethod& method, double receiver, std::span<const double> texts, double first)
{
    double largest = std::max(receiver, *std::ranges::max_element(texts));
    switch (method.growth) {
    case Growth::kNone: break;
    case Growth::kSearch: largest = std::max(largest, receiver * texts[0] / kComparisonsPerCharacter); break;
    case Growth::kRepeat: largest = std::max(largest, receiver * first); break;
    case Growth::kPad: largest = std::max(largest, first); break;
    case Growth::kReplaceAll: {
        // An empty pattern or a regular expression may match at every position.
        const double matches = receiver / std::max(1.0, texts[0]) + 1;
        const double growth = matches * std::max(0.0, texts[1] - texts[0]);
        largest = std::max({largest, receiver + growth, receiver * texts[0] / kComparisonsPerCharacter});
        break;
    }
    }
    return largest;
}

bool callGuarded(JSContext* cx, unsigned count, JS::Value* values)
{
    const JS::CallArgs args = JS::CallArgsFromVp(count, values);
    const auto& method = *static_cast<const GuardedMethod*>(
        js::GetFunctionNativeReserved(&args.callee(), kMethodSlot).toPrivate());
    const JS::RootedValue original(cx, js::GetFunctionNativeReserved(&args.callee(), kOriginalSlot));
    if (!JS_CheckForInterrupt(cx))
        return false;

    // Null and undefined are the engine's to refuse.
    JS::RootedValue self(cx, args.thisv());
    double receiver = 0;
    if (!self.isNullOrUndefined() && !measure(cx, &self, receiver))
        return false;
    JS::RootedValueVector arguments(cx);
    if (!arguments.append(args.array(), args.length()))
        return false;
    std::array<double, 2> texts{};
    for (size_t i = 0; i < texts.size() && i < arguments.length(); ++i) {
        if (method.texts[i] && !measure(cx, arguments[i], texts[i]))
            return false;
    }
    // A count is converted here, and handed on as the number it gave, so that its valueOf runs once.
    double first = 0;
    if (method.growth == Growth::kRepeat || method.growth == Growth::kPad) {
        if (!arguments.empty() && !JS::ToNumber(cx, arguments[0], &first))
            return false;
        if (!arguments.empty())
            arguments[0].setNumber(first);
    }
    if (const double largest = largestText(method, receiver, texts, first); largest > maxText())
        return ES_FAIL("String.prototype.%s refused: it would cost as much as a text of %.0f characters, "
                       "more than script.maxText (%.0f)",
                       method.name, largest, maxText());
    if (!JS::Call(cx, self, original, arguments, args.rval()))
        return false;
    // What a method makes can outgrow what it takes: a character may change case or decompose into up to
    // eighteen, and concat takes any number of texts.
    if (args.rval().isString()) {
        if (const auto made = static_cast<double>(JS_GetStringLength(args.rval().toString()));
            made > maxText())
            return ES_FAIL("String.prototype.%s refused: it made a text of %.0f characters, more than "
                           "script.maxText (%.0f)",
                           method.name, made, maxText());
    }
    return true;
}

} // namespace

bool ES_guardTextOperations(JSContext* cx)
{
    JS::RootedObject prototype(cx);
    if (!JS_GetClassPrototype(cx, JSProto_String, &prototype))
        return false;
    for (const GuardedMethod& method : kMethods) {
        JS::RootedValue original(cx);
        if (!JS_GetProperty(cx, prototype, method.name, &original))
            return false;
        if (!original.isObject())
            continue;
        JSFunction* function =
            js::NewFunctionWithReserved(cx, callGuarded, method.argumentCount, 0, method.name);
        if (!function)
            return false;
        const JS::RootedObject guard(cx, JS_GetFunctionObject(function));
        js::SetFunctionNativeReserved(guard, kOriginalSlot, original);
        js::SetFunctionNativeReserved(guard, kMethodSlot,
                                      JS::PrivateValue(const_cast<GuardedMethod*>(&method)));
        if (!JS_DefineProperty(cx, prototype, method.name, guard, 0))
            return false;
    }
    return true;
}
