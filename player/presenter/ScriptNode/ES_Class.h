#pragma once

#include "general/scenegraph/SG_Node.h"
#include "player/presenter/ScriptNode/ES_Api.h"

#include <limits>
#include <optional>

class ES_Class;
class ES_Field;

/// A call from a script to a native function.
struct ES_Call {
    JSContext* cx;
    const JS::CallArgs& args;
    JS::HandleObject self; ///< The global object when the call has no other.
    const void* data;      ///< What the function was made with; for a method, its class.

    template <typename T>
    [[nodiscard]] const T& dataAs() const
    {
        return *static_cast<const T*>(data);
    }

    /// False, logged, unless there are exactly that many arguments.
    [[nodiscard]] bool expectCount(unsigned count) const;

    /// The argument if it is of the class; otherwise null, and "Invalid <role> argument" is logged.
    [[nodiscard]] JSObject* expectObject(unsigned index, const ES_Class& type, const char* role) const;

    [[nodiscard]] double numberOr(unsigned index, double fallback) const
    {
        return args.get(index).isNumber() ? args[index].toNumber() : fallback;
    }

    /// These set the result. A null object is a failure.
    bool give(JSObject* object) const;
    bool give(double number) const;
    bool give(std::string_view text) const;
};

struct ES_Method {
    const char* name;
    bool (*run)(const ES_Call& call);
    unsigned argumentCount = 0;
};

/// The name of a property, or the index of an element.
struct ES_Key {
    /// Stands for every integer that is negative or too large.
    static constexpr int kBadIndex = std::numeric_limits<int>::max();

    std::string name;
    std::optional<int> index;
};

/// What became of a property access.
enum class ES_Access { kFailed, kDone, kOrdinary };

[[nodiscard]] constexpr ES_Access ES_doneIf(bool succeeded)
{
    return succeeded ? ES_Access::kDone : ES_Access::kFailed;
}

/// A class that scripts can use. Its objects are proxies: each access is offered to the class first, and
/// what the class leaves alone goes to a plain object behind the proxy, the store.
///
/// A free object keeps its value in its store. A bound one stands for a field, or an element of one, through
/// its ES_Field; if a script keeps it longer than that lasts, it stays bound and every access fails.
/// Classes are constants, shared by all Script nodes; each node has prototypes of its own.
class ES_Class {
public:
    constexpr ES_Class(const char* name, std::span<const ES_Method> methods)
        : m_name(name), m_methods(methods)
    {}

    [[nodiscard]] const char* getName() const { return m_name; }
    [[nodiscard]] bool isInstance(const JS::Value& value) const;

    /// Makes the prototype and, if the class has a constructor, defines that in the global object.
    /// Null, logged, on failure.
    [[nodiscard]] JSObject* initialize(JSContext* cx, JS::HandleObject global) const;

    /// A free object with an empty store, in the current realm.
    [[nodiscard]] JSObject* newObject(JSContext* cx) const;

    virtual ES_Access getProperty(JSContext*, JS::HandleObject, const ES_Key&, JS::MutableHandleValue) const
    {
        return ES_Access::kOrdinary;
    }

    virtual ES_Access setProperty(JSContext*, JS::HandleObject, const ES_Key&, JS::HandleValue) const
    {
        return ES_Access::kOrdinary;
    }

    /// Copies a whole value into a bound object.
    virtual bool assign(JSContext*, JS::HandleObject, JS::HandleValue) const { return false; }

    /// The keys that a bound object has besides those of its store.
    [[nodiscard]] virtual std::span<const char* const> getPropertyNames() const { return {}; }
    [[nodiscard]] virtual int countElements(JSObject*) const { return 0; }

protected:
    ~ES_Class() = default;

private:
    [[nodiscard]] virtual bool hasConstructor() const { return true; }
    virtual bool construct(const ES_Call&) const { return false; }

    const char* m_name;
    std::span<const ES_Method> m_methods;
};

/// The classes. Each family is defined in the file of its name.
[[nodiscard]] const ES_Class* ES_findVectorClass(SG_Type type);
[[nodiscard]] const ES_Class* ES_findArrayClass(SG_Type type);
[[nodiscard]] const ES_Class& ES_getNodeClass();
[[nodiscard]] const ES_Class& ES_getImageClass();
[[nodiscard]] const ES_Class& ES_getMatrixClass();
[[nodiscard]] const ES_Class& ES_getBrowserClass();

/// Defines the Browser object under that name.
bool Browser_create(JSContext* cx, JS::HandleObject global, const char* name);

/// The class of a field's script value; null where that is a plain boolean, number or string.
[[nodiscard]] const ES_Class* ES_findClass(SG_Type type);

/// The proxies. ES_classOf gives null for any other object, and the rest take proxies only.
[[nodiscard]] JSObject* ES_newProxy(JSContext* cx, const ES_Class& type, JS::HandleObject prototype);
[[nodiscard]] const ES_Class* ES_classOf(JSObject* object);
[[nodiscard]] JSObject* ES_storeOf(JSObject* proxy);
/// Null leaves the object bound to nothing.
void ES_bind(JSObject* proxy, ES_Field* wrapper);
[[nodiscard]] bool ES_isBound(JSObject* proxy);
[[nodiscard]] ES_Field* ES_peekWrapper(JSObject* proxy);

/// Both `method` and what `data` points at must outlive the script.
[[nodiscard]] JSObject* ES_newFunction(JSContext* cx, const ES_Method& method, const void* data);
bool ES_defineFunctions(JSContext* cx, JS::HandleObject object, std::span<const ES_Method> methods,
                        const void* data);

/// Texts of the scene are bytes, which scripts see as Latin-1.
bool ES_fromText(JSContext* cx, std::string_view text, JS::MutableHandleValue value);
[[nodiscard]] std::optional<std::string> ES_toText(JSContext* cx, JS::HandleValue value);

/// A number from the scene, where a NaN may have any bits.
[[nodiscard]] inline JS::Value ES_number(double number)
{
    return JS::NumberValue(JS::CanonicalizeNaN(number));
}

[[nodiscard]] JSObject* ES_newNumberArray(JSContext* cx, std::span<const double> numbers);

/// Whether a failure may be passed over: it is neither an exception nor a limit of the engine.
[[nodiscard]] bool ES_mayIgnoreFailure(JSContext* cx);

/// Runs native code that the engine has called, whose frames no exception may cross.
template <typename Body>
bool ES_guarded(JSContext* cx, Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        JS_ReportOutOfMemory(cx);
        return false;
    }
}

/// Logs and clears the pending exception, if there is one.
void JS_Field_reportError(JSContext* cx);
[[nodiscard]] bool JS_Field_hasFunction(JSContext* cx, JS::HandleObject object, const char* name);
/// The value's object if it is of the class. Only an object of another class is logged.
[[nodiscard]] JSObject* JS_Field_checkClass(const JS::Value& value, const ES_Class& type);
