// The Browser object: what a script can ask of the player.

#include "player/presenter/ScriptNode/ES_ScriptNode.h"

namespace {

// Gives the link of the host that runs the calling script, not the node itself. The host is found
// through the context, so these functions need no state of their own.
const AV_ScriptLink& Browser_getScriptNode(JSContext* cx)
{
    return ES_ScriptNode::of(cx).getLink();
}

/// One end of a route: an SFNode argument and, after it, the name of a field.
struct RouteEnd {
    // The roles name the arguments in messages about a wrong type, and the labels name them in
    // messages about a node or field that cannot be found.
    const char* nodeRole;
    const char* fieldRole;
    const char* nodeLabel;
    const char* fieldLabel;
    unsigned position;

    // Has to succeed before find, which takes the node argument as an object without a test. It
    // needs the argument count checked first, since it reads position + 1 directly.
    [[nodiscard]] bool check(const ES_Call& call) const
    {
        return call.expectObject(position, ES_getNodeClass(), nodeRole)
               && (call.args[position + 1].isString() || ES_FAIL("Invalid %s argument", fieldRole));
    }

    /// The field in the scene, never a work copy; null, logged, when there is none.
    [[nodiscard]] SG_Field* find(const ES_Call& call) const
    {
        const auto name = ES_toText(call.cx, call.args[position + 1]);
        // Held by a Ptr, so the wrapper stays alive during the lookup. An SFNode object without a
        // wrapper ends in the first message, and one whose field holds no node in the second.
        const ES_Field::Ptr node = ES_Field::of(&call.args[position].toObject());
        if (!name || !node)
            ES_ERROR("Cannot find related ES_Field for %s", nodeLabel);
        else if (!node->getNode())
            ES_ERROR("Cannot find related SG_Field for %s", nodeLabel);
        else if (const ES_Field::Ptr field = node->getNodeField(*name, ES_Field::Mode::kRead))
            return field->getField();
        else
            ES_ERROR("Cannot find related SG_Field for %s", fieldLabel);
        return nullptr;
    }
};

constexpr RouteEnd kFrom = {"fromNode", "fromEventOut", "FromNode", "FromEventOut", 0};
// With kFrom this fixes the order of the four arguments: source node at 0, its field at 1, target
// node at 2, its field at 3.
constexpr RouteEnd kTo = {"toNode", "toEventIn", "ToNode", "ToEventIn", 2};

// Adding and deleting share the argument checks and the lookup, and part only once both fields are
// known.
template <bool Add>
bool Browser_changeRoute(const ES_Call& call)
{
    if (!call.expectCount(4) || !kFrom.check(call) || !kTo.check(call))
        return false;
    SG_Field* from = kFrom.find(call);
    // Looked up only when the source was found, so a bad call logs one reason and not two.
    SG_Field* to = from ? kTo.find(call) : nullptr;
    if (!to)
        return false;
    SG_Scene* scene = from->getContainer()->getScene();
    if (!scene)
        return ES_FAIL("Cannot find related SG_Field for %s", kFrom.nodeLabel);
    ES_ScriptNode& host = ES_ScriptNode::of(call.cx);
    if (!Add) {
        // The host gets a route back only if one was really removed. Deleting a route that does
        // not exist is no failure, and the script goes on.
        if (scene->removeRouteBetween(from->getContainer(), from, to->getContainer(), to))
            host.giveBackRoute();
        return true;
    }
    auto route = std::make_unique<SG_Route>();
    // Connected before takeRoute, so a pair of fields that cannot be joined takes nothing from the
    // host. Until addRoute receives it, the route is freed on each way out.
    if (!route->connect({}, from->getContainer(), to->getContainer(), from, to))
        return ES_FAIL("Cannot route %s to %s", from->getTypeName(), to->getTypeName());
    return host.takeRoute() && scene->addRoute(std::move(route));
}

/// An empty list gives an empty text.
std::optional<std::string> firstString(const ES_Call& call, unsigned position, const char* role)
{
    // Needs the caller to have checked the argument's class, as toObject demands an object.
    const JS::RootedObject list(call.cx, &call.args[position].toObject());
    JS::RootedValue first(call.cx);
    if (JS_GetElement(call.cx, list, 0, &first))
        return first.isUndefined() ? "" : ES_toText(call.cx, first);
    ES_ERROR("Cannot get %s", role);
    return std::nullopt;
}

// Uses only the first string of each list; further urls are not tried as alternatives. Without a
// shell the link does nothing, and the call still succeeds.
bool loadURL(const ES_Call& call)
{
    const ES_Class& strings = *ES_findClass(SG_Type::kMFString);
    if (!call.expectCount(2) || !call.expectObject(0, strings, "Url")
        || !call.expectObject(1, strings, "Parameter"))
        return false;
    const auto url = firstString(call, 0, "Url");
    const auto parameter = url ? firstString(call, 1, "Parameter") : std::nullopt;
    if (parameter)
        Browser_getScriptNode(call.cx).openURL(*url, *parameter);
    return parameter.has_value();
}

bool setDescription(const ES_Call& call)
{
    if (!call.expectCount(1))
        return false;
    if (!call.args[0].isString())
        return ES_FAIL("Invalid description argument");
    const auto text = ES_toText(call.cx, call.args[0]);
    if (text)
        Browser_getScriptNode(call.cx).showTitle(*text);
    return text.has_value();
}

bool giveZero(const ES_Call& call)
{
    return call.give(0.0);
}

/// A call that this player leaves out; the script is told so once, and goes on with the text.
template <const char* Name, const char* Text>
bool giveUnsupported(const ES_Call& call)
{
    // The name serves as the key, so each unsupported function is logged once per host however
    // often a script calls it.
    if (ES_ScriptNode::of(call.cx).isFirstCallOf(Name))
        ES_ERROR("Browser.%s is not supported here, and gives \"%s\"", Name, Text);
    return call.give(Text);
}

// These are named arrays because a string literal cannot be a template argument, whereas an object
// with static storage can.
constexpr char kReplaceWorld[] = "replaceWorld";
constexpr char kCreateFromString[] = "createVrmlFromString";
constexpr char kCreateFromURL[] = "createVrmlFromURL";
constexpr char kNotInThisRelease[] = "Feature not supported in this release";
constexpr char kNotInMPEG4[] = "Feature not supported in MPEG-4";

// The function objects keep pointers to these entries, so the table has to have static storage.
// With argumentCount left at 0, a function's script-visible length is 0 whatever it expects; those
// with arguments check them on their own.
constexpr ES_Method kMethods[] = {
    {"getName", [](const ES_Call& call) { return call.give("Quorvan Browser"); }},
    {"getVersion", [](const ES_Call& call) { return call.give("R1.0"); }},
    {"getCurrentSpeed", giveZero},
    {"getCurrentFrameRate",
     [](const ES_Call& call) { return call.give(Browser_getScriptNode(call.cx).getFrameRate()); }},
    {"getWorldURL",
     [](const ES_Call& call) { return call.give(Browser_getScriptNode(call.cx).getWorldURL()); }},
    {kReplaceWorld, giveUnsupported<kReplaceWorld, kNotInThisRelease>},
    {kCreateFromString, giveUnsupported<kCreateFromString, kNotInMPEG4>},
    {kCreateFromURL, giveUnsupported<kCreateFromURL, kNotInMPEG4>},
    {"addRoute", Browser_changeRoute<true>},
    {"deleteRoute", Browser_changeRoute<false>},
    {"loadURL", loadURL},
    {"setDescription", setDescription},
};

class BrowserClass final : public ES_Class {
public:
    constexpr BrowserClass() : ES_Class("Browser", kMethods) {}

private:
    // Makes initialize stop after the prototype, so no constructor appears in the global object
    // and a script is left with the object that Browser_create defines.
    bool hasConstructor() const override { return false; }
};

constexpr BrowserClass kBrowserClass;

} // namespace

const ES_Class& ES_getBrowserClass()
{
    return kBrowserClass;
}

bool Browser_create(JSContext* cx, JS::HandleObject global, const char* name)
{
    const JS::RootedObject browser(cx, kBrowserClass.newObject(cx));
    // Attributes of 0 keep the name out of for-in loops but let a script assign something else to
    // it.
    return browser && JS_DefineProperty(cx, global, name, browser, 0);
}
