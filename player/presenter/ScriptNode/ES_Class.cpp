/*
 * Connects native functions and classes with the script engine, and converts text, numbers and
 * errors between the two. Every function made here enters through callNative, which finds its
 * ES_Method and data in the function's reserved slots, packs them into an ES_Call and runs the
 * method. A class is set up by initialize, which makes its prototype and constructor; newObject
 * then makes objects on the prototype that the current ES_ScriptNode holds. Failures travel back
 * as false or null, and JS_Field_reportError logs an exception that is still pending and clears
 * it.
 */
#include "player/presenter/ScriptNode/ES_Class.h"

#include "player/presenter/ScriptNode/ES_ScriptNode.h"

#include <js/Exception.h>

namespace {

// Indices of the two reserved slots, written by newFunction and read by callNative.
enum FunctionSlot { kMethodSlot, kDataSlot };

bool callNative(JSContext* cx, unsigned count, JS::Value* values)
{
    const JS::CallArgs args = JS::CallArgsFromVp(count, values);
    // Both slots are read before the result is set: the engine keeps callee and result in the same
    // place, so the callee is gone once rval has been written.
    const auto* method =
        static_cast<const ES_Method*>(js::GetFunctionNativeReserved(&args.callee(), kMethodSlot).toPrivate());
    const void* data = js::GetFunctionNativeReserved(&args.callee(), kDataSlot).toPrivate();
    // Under new there is no object to take as this yet, and a plain call may have undefined. Both
    // get the global object as self.
    const bool hasSelf = !args.isConstructing() && args.thisv().isObject();
    const JS::RootedObject self(cx, hasSelf ? &args.thisv().toObject() : JS::CurrentGlobalOrNull(cx));
    // The result for a method that succeeds without calling give.
    args.rval().setUndefined();
    // Native code reads properties of its arguments, and their getters may be native functions again.
    return JS_CheckForInterrupt(cx) && ES_guarded(cx, [&] { return method->run({cx, args, self, data}); });
}

JSObject* newFunction(JSContext* cx, const ES_Method& method, const void* data, const char* name,
                      unsigned flags)
{
    JSFunction* function = js::NewFunctionWithReserved(cx, callNative, method.argumentCount, flags, name);
    if (!function)
        return nullptr;
    JSObject* object = JS_GetFunctionObject(function);
    // A private value is a bare pointer that the garbage collector does not follow, so the slot
    // keeps neither the method nor the data alive. The const cast is only for the slot's type, as
    // callNative reads both back as const.
    js::SetFunctionNativeReserved(object, kMethodSlot, JS::PrivateValue(const_cast<ES_Method*>(&method)));
    js::SetFunctionNativeReserved(object, kDataSlot, JS::PrivateValue(const_cast<void*>(data)));
    return object;
}

} // namespace

bool ES_Call::expectCount(unsigned count) const
{
    return args.length() == count
           || ES_FAIL("Invalid Number of Arguments (%u)(%u required)\n", args.length(), count);
}

JSObject* ES_Call::expectObject(unsigned index, const ES_Class& type, const char* role) const
{
    // Reading past the last argument gives undefined, so a missing argument is refused too. It
    // logs just the role message, while an object of another class logs two lines.
    JSObject* object = JS_Field_checkClass(args.get(index), type);
    if (!object)
        ES_ERROR("Invalid %s argument", role);
    return object;
}

bool ES_Call::give(JSObject* object) const
{
    args.rval().setObjectOrNull(object);
    return object != nullptr;
}

bool ES_Call::give(double number) const
{
    args.rval().set(ES_number(number));
    return true;
}

bool ES_Call::give(std::string_view text) const
{
    return ES_fromText(cx, text, args.rval());
}

bool ES_Class::isInstance(const JS::Value& value) const
{
    // Compares addresses, which works because each class is a single shared constant. An object
    // that is no proxy has a null class and so matches none.
    return value.isObject() && ES_classOf(&value.toObject()) == this;
}

JSObject* ES_Class::initialize(JSContext* cx, JS::HandleObject global) const
{
    // Static because the functions made from it keep its address after this call returns. One
    // entry serves all classes, since the data says which class to construct.
    static constexpr ES_Method kConstructor = {
        "", [](const ES_Call& call) { return call.dataAs<ES_Class>().construct(call); }};

    const JS::RootedObject prototype(cx, JS_NewPlainObject(cx));
    bool defined = prototype && ES_defineFunctions(cx, prototype, m_methods, this);
    if (defined && hasConstructor()) {
        // The flag allows new but does not demand it: a call without new runs the same construct.
        const JS::RootedObject constructor(cx,
                                           newFunction(cx, kConstructor, this, m_name, JSFUN_CONSTRUCTOR));
        defined = constructor && JS_LinkConstructorAndPrototype(cx, constructor, prototype)
                  && JS_DefineProperty(cx, global, m_name, constructor, 0);
    }
    if (defined)
        return prototype;
    // The exception is dropped, not passed on, so the log line and the null result are all that
    // tells of the failure.
    JS_ClearPendingException(cx);
    ES_ERROR("%s_Initialize, prototype not initalized!\n", m_name);
    return nullptr;
}

JSObject* ES_Class::newObject(JSContext* cx) const
{
    const JS::RootedObject prototype(cx, ES_ScriptNode::of(cx).getPrototype(*this));
    // Not rooted here, as nothing allocates in the engine between this line and the return. A
    // caller that goes on to allocate has to root it.
    JSObject* object = ES_newProxy(cx, *this, prototype);
    if (!object)
        ES_ERROR("Failed to create a new %s Object\n", m_name);
    return object;
}

const ES_Class* ES_findClass(SG_Type type)
{
    // The node and image classes belong to neither family, so they are picked out first. After
    // that kMFString, a list type, goes to the array classes, and a single-value type to the
    // vector classes.
    if (type == SG_Type::kSFNode)
        return &ES_getNodeClass();
    if (type == SG_Type::kSFImage)
        return &ES_getImageClass();
    return SG_isListType(type) ? ES_findArrayClass(type) : ES_findVectorClass(type);
}

JSObject* ES_newFunction(JSContext* cx, const ES_Method& method, const void* data)
{
    // Flags of 0 make a function that cannot be called with new.
    return newFunction(cx, method, data, method.name, 0);
}

bool ES_defineFunctions(JSContext* cx, JS::HandleObject object, std::span<const ES_Method> methods,
                        const void* data)
{
    // Stops at the first failure and leaves the functions before it defined, so on false the
    // object is only partly equipped.
    return std::ranges::all_of(methods, [&](const ES_Method& method) {
        const JS::RootedObject function(cx, ES_newFunction(cx, method, data));
        return function && JS_DefineProperty(cx, object, method.name, function, 0);
    });
}

bool ES_fromText(JSContext* cx, std::string_view text, JS::MutableHandleValue value)
{
    // The length is passed along, so a zero byte inside the text does not end it.
    JSString* string = text.empty() ? JS_GetEmptyString(cx) : JS_NewStringCopyN(cx, text.data(), text.size());
    if (string)
        value.setString(string);
    return string != nullptr;
}

std::optional<std::string> ES_toText(JSContext* cx, JS::HandleValue value)
{
    // The engine counts what it allocates against script.maxMemory, so it must see the bytes go again.
    struct EngineFree {
        void operator()(char* bytes) const { JS_free(nullptr, bytes); }
    };
    // For an object this may run the script's own toString, which can throw. The result is then
    // empty and the exception stays pending for the caller.
    const JS::RootedString string(cx, JS::ToString(cx, value));
    const std::unique_ptr<char, EngineFree> bytes(string ? JS_EncodeStringToLatin1(cx, string).release()
                                                         : nullptr);
    return bytes ? std::optional<std::string>(bytes.get()) : std::nullopt;
}

JSObject* ES_newNumberArray(JSContext* cx, std::span<const double> numbers)
{
    JS::RootedValueVector values(cx);
    for (const double number : numbers) {
        if (!values.append(ES_number(number)))
            return nullptr;
    }
    return JS::NewArrayObject(cx, values);
}

bool ES_mayIgnoreFailure(JSContext* cx)
{
    // A script stopped by the engine leaves no exception behind, so the limits have to be asked as
    // well. Passing over such a failure would let the script run on.
    return !JS_IsExceptionPending(cx) && ES_Engine::of(cx).checkLimits();
}

namespace {

/// Scripts reach nodes only through the scene's fields, and `new SFNode('Shape { }')` of VRML97 has no class
/// to call: an author who tries it is told why, once, besides the engine's word that there is no such name.
void sayWhyThereIsNoNodeClass(JSContext* cx, std::string_view message)
{
    ES_ScriptNode* host = ES_ScriptNode::find(cx);
    // Only the end is compared, because the engine puts the error's type in front, as in
    // "ReferenceError: SFNode is not defined". The first-call test comes last, so other errors do
    // not use it up.
    if (message.ends_with("SFNode is not defined") && host && host->isFirstCallOf("new SFNode"))
        ES_ERROR("new SFNode is not supported here: this player does not make nodes from text, and a script "
                 "reaches nodes through the fields of its Script");
}

} // namespace

void JS_Field_reportError(JSContext* cx)
{
    if (!JS_IsExceptionPending(cx))
        return;
    JS::ExceptionStack exception(cx);
    JS::ErrorReportBuilder builder(cx);
    // Stealing takes the exception off the context before the report is built, and NoSideEffects
    // keeps the builder from running script code such as a toString of the thrown object.
    if (JS::StealPendingExceptionStack(cx, &exception)
        && builder.init(cx, exception, JS::ErrorReportBuilder::NoSideEffects)) {
        const JSErrorReport& report = *builder.report();
        // The source line comes in 16-bit units, each narrowed to one byte, so only Latin-1
        // characters show as written in the log.
        const std::string line(report.linebuf(), report.linebuf() + report.linebufLength());
        const char* message = builder.toStringResult().c_str();
        ES_ERROR("error=%s, lineNumber=%u, line=%s", message ? message : "", report.lineno, line.c_str());
        sayWhyThereIsNoNodeClass(cx, message ? message : "");
    }
    // Also covers a steal that failed and an error raised while the report was built, so nothing
    // stays pending on return.
    JS_ClearPendingException(cx);
}

bool JS_Field_hasFunction(JSContext* cx, JS::HandleObject object, const char* name)
{
    JS::RootedValue value(cx);
    // Undefined is tested first because JS_ValueToFunction raises an error for what is not
    // callable. A missing name is thus silent, while one that holds 5 is logged below; both give
    // false.
    const bool found =
        JS_GetProperty(cx, object, name, &value) && !value.isUndefined() && JS_ValueToFunction(cx, value);
    JS_Field_reportError(cx);
    return found;
}

JSObject* JS_Field_checkClass(const JS::Value& value, const ES_Class& type)
{
    if (type.isInstance(value))
        return &value.toObject();
    // A number, string or undefined gives null without a word here, so the caller decides whether
    // that deserves a message.
    if (value.isObject())
        ES_ERROR("Argument Not of right Class\n");
    return nullptr;
}
