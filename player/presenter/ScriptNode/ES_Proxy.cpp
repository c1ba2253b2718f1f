// The proxy behind every object of an ES_Class. The engine has no run-time type information, so this file,
// the only one that derives from a class of the engine, is compiled without it.

#include "player/presenter/ScriptNode/ES_Class.h"

#include <js/Wrapper.h>

namespace {

// Both slots hold raw pointers that the proxy neither owns nor frees. The wrapper slot stays
// undefined until ES_bind fills it, which is what ES_isBound tests.
enum Slot { kClassSlot, kWrapperSlot, kSlotCount };

const JSClass kProxyClass = PROXY_CLASS_DEF("Object", JSCLASS_HAS_RESERVED_SLOTS(kSlotCount));

/// The engine keeps an integer that is negative or beyond 31 bits as a name.
bool isInteger(std::string_view name)
{
    // One minus is dropped and the rest must be digits: "-5" and "4294967296" count as integers,
    // while "-", "" and "1.5" do not.
    name.remove_prefix(name.starts_with('-') ? 1 : 0);
    return !name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos;
}

/// Offers an access to the class. Symbols are not its business.
template <typename Hook>
ES_Access offer(JSContext* cx, JS::HandleId id, Hook hook)
{
    if (id.isSymbol())
        return ES_Access::kOrdinary;
    // The hook's answer replaces this one. When the name cannot be turned into text, the hook does
    // not run and the access counts as failed.
    ES_Access access = ES_Access::kFailed;
    ES_guarded(cx, [&] {
        ES_Key key;
        if (id.isInt()) {
            key.index = id.toInt();
        } else {
            const JS::RootedValue string(cx, JS::StringValue(id.toString()));
            auto name = ES_toText(cx, string);
            if (!name)
                return false;
            // Such a name carries an index as well as its text, so a hook that looks at the index
            // first takes "-1" for a bad element and not for a property name.
            if (isInteger(*name))
                key.index = ES_Key::kBadIndex;
            key.name = std::move(*name);
        }
        access = hook(key);
        return true;
    });
    return access;
}

// Lets the ES_Class answer get, set and has first. kOrdinary passes the access on to the proxy's
// target, the store, where ordinary properties live; kDone ends it with success, and kFailed
// returns false to the engine.
class Handler final : public js::ForwardingProxyHandler {
public:
    constexpr Handler() : ForwardingProxyHandler(&kProxyClass) {}

    /// A proxy has nothing to finalize, so it may start in the nursery and die there with its store: a
    /// tenured one would keep every store it points to, and the values of each event, for a full collection.
    bool canNurseryAllocate() const override { return true; }

    bool get(JSContext* cx, JS::HandleObject proxy, JS::HandleValue receiver, JS::HandleId id,
             JS::MutableHandleValue value) const override
    {
        const ES_Access access = offer(
            cx, id, [&](const ES_Key& key) { return ES_classOf(proxy)->getProperty(cx, proxy, key, value); });
        if (access == ES_Access::kOrdinary)
            return ForwardingProxyHandler::get(cx, proxy, receiver, id, value);
        return access == ES_Access::kDone;
    }

    bool set(JSContext* cx, JS::HandleObject proxy, JS::HandleId id, JS::HandleValue value,
             JS::HandleValue receiver, JS::ObjectOpResult& result) const override
    {
        const ES_Access access = offer(
            cx, id, [&](const ES_Key& key) { return ES_classOf(proxy)->setProperty(cx, proxy, key, value); });
        if (access == ES_Access::kOrdinary)
            return ForwardingProxyHandler::set(cx, proxy, id, value, receiver, result);
        // The engine expects a verdict in `result` besides the return value, so a write that the
        // class took must call succeed().
        return access == ES_Access::kDone && result.succeed();
    }

    bool has(JSContext* cx, JS::HandleObject proxy, JS::HandleId id, bool* found) const override
    {
        const ES_Class& type = *ES_classOf(proxy);
        const auto names = type.getPropertyNames();
        // With three elements, index 2 is found here. Index 3 gives kOrdinary, and the forwarded
        // call then asks the store and its prototypes and overwrites `*found`.
        const ES_Access access = offer(cx, id, [&](const ES_Key& key) {
            *found = key.index ? *key.index < type.countElements(proxy)
                               : std::ranges::find(names, key.name) != names.end();
            return *found ? ES_Access::kDone : ES_Access::kOrdinary;
        });
        if (access == ES_Access::kOrdinary)
            return ForwardingProxyHandler::has(cx, proxy, id, found);
        return access == ES_Access::kDone;
    }

    bool enumerate(JSContext* cx, JS::HandleObject proxy, JS::MutableHandleIdVector keys) const override
    {
        const ES_Class& type = *ES_classOf(proxy);
        for (int i = 0; i < type.countElements(proxy); ++i) {
            if (!keys.append(JS::PropertyKey::Int(i)))
                return false;
        }
        // An unbound object has its values in the store, whose keys follow below, so the names of
        // the class are added for a bound one alone. Pinned atoms are not collected, so the keys
        // made from them stay valid.
        for (const char* name : ES_isBound(proxy) ? type.getPropertyNames() : std::span<const char*>()) {
            JSString* atom = JS_AtomizeAndPinString(cx, name);
            if (!atom || !keys.append(JS::PropertyKey::fromPinnedString(atom)))
                return false;
        }
        // The store's keys are gathered apart and merged, so that a key already listed as an
        // element or a name does not appear twice.
        JS::RootedIdVector stored(cx);
        return ForwardingProxyHandler::enumerate(cx, proxy, &stored) && js::AppendUnique(cx, keys, stored);
    }
};

const Handler kHandler;

} // namespace

JSObject* ES_newProxy(JSContext* cx, const ES_Class& type, JS::HandleObject prototype)
{
    // The store shares the proxy's prototype, so a forwarded lookup still reaches what the class
    // defines there. It is rooted because making the proxy can start a collection.
    const JS::RootedValue store(cx,
                                JS::ObjectOrNullValue(JS_NewObjectWithGivenProto(cx, nullptr, prototype)));
    if (store.isNull())
        return nullptr;
    JSObject* proxy =
        js::NewProxyObject(cx, &kHandler, store, prototype, js::ProxyOptions().setClass(&kProxyClass));
    // The object keeps the bare address of `type`, which must therefore outlive it.
    if (proxy)
        js::SetProxyReservedSlot(proxy, kClassSlot, JS::PrivateValue(const_cast<ES_Class*>(&type)));
    return proxy;
}

const ES_Class* ES_classOf(JSObject* object)
{
    // The address of the JSClass marks the objects made here; the slot of any other object must
    // not be read as a class.
    if (JS::GetClass(object) != &kProxyClass)
        return nullptr;
    return static_cast<const ES_Class*>(js::GetProxyReservedSlot(object, kClassSlot).toPrivate());
}

JSObject* ES_storeOf(JSObject* proxy)
{
    return js::GetProxyTargetObject(proxy);
}

void ES_bind(JSObject* proxy, ES_Field* wrapper)
{
    js::SetProxyReservedSlot(proxy, kWrapperSlot, JS::PrivateValue(wrapper));
}

bool ES_isBound(JSObject* proxy)
{
    // The test is for undefined, not for null: a null wrapper handed to ES_bind would count as
    // bound.
    return !js::GetProxyReservedSlot(proxy, kWrapperSlot).isUndefined();
}

ES_Field* ES_peekWrapper(JSObject* proxy)
{
    // An undefined slot holds no private pointer, so it must be ruled out before toPrivate().
    if (!ES_isBound(proxy))
        return nullptr;
    return static_cast<ES_Field*>(js::GetProxyReservedSlot(proxy, kWrapperSlot).toPrivate());
}
