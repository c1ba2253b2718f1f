/*
 * Hosts the script of a Script node: it sets up a realm with the classes and prototypes, exposes
 * the node's fields as properties of the global object, finds and compiles the code, and calls its
 * functions. The constructor builds the realm, and initialize() must come before events have any
 * effect. The entry points for the scene run their work through enter(), which refuses a host that
 * is broken or switched off. What a script writes waits in the field wrappers until commit()
 * passes it on after a successful call. Native functions and the log find the host through a slot
 * of the current global.
 */
#include "player/presenter/ScriptNode/ES_ScriptNode.h"

#include "general/os/OS_Config.h"
#include "general/os/OS_File.h"
#include "general/os/OS_Text.h"
#include "general/util/UT_Text.h"
#include "general/util/UT_URL.h"
#include "general/util/UT_WholeFileInputStream.h"
#include "player/presenter/ScriptNode/ES_TextGuard.h"

#include <js/CompilationAndEvaluation.h>
#include <js/SourceText.h>

namespace {

// Holds a bare pointer to the host, set in initEngine() and cleared by the destructor.
constexpr size_t kHostSlot = 0;
constexpr size_t kPrototypesSlot = 1; ///< An object whose slots hold the prototypes of the classes.

// Bounds m_classes, because the place of a class in that list is also its slot in the prototypes
// object.
constexpr uint32_t kMaxClasses = 64;
constexpr JSClass prototypesClass = {"Prototypes", JSCLASS_HAS_RESERVED_SLOTS(kMaxClasses)};

constexpr double kMaxRoutes = 10000;

bool print(const ES_Call& call)
{
    for (unsigned i = 0; i < call.args.length(); ++i) {
        // Each argument gets a log line of its own. If one cannot be converted, the call fails,
        // but the lines before it are already written.
        const auto text = ES_toText(call.cx, call.args[i]);
        if (!text)
            return false;
        OS_LOG_WARNING("javascript", "%s", text->c_str());
    }
    return true;
}

constexpr ES_Method kGlobalFunctions[] = {{"print", print, 1}};

constexpr ES_Method kFieldGetter = {
    "get",
    [](const ES_Call& call) { return call.dataAs<ES_Field::Ptr>()->getJSValue(call.cx, call.args.rval()); }};
// A setter called without an argument receives undefined, as get(0) allows for a missing one.
constexpr ES_Method kFieldSetter = {
    "set",
    [](const ES_Call& call) { return call.dataAs<ES_Field::Ptr>()->setJSValue(call.cx, call.args.get(0)); }};

/// What follows the scheme, of which any prefix will do; nothing for a url that is no script.
std::optional<std::string_view> scriptOf(std::string_view url)
{
    const size_t colon = url.find(':');
    // An empty scheme must be ruled out, since it would be a prefix of every name below.
    if (colon == 0 || colon == std::string_view::npos)
        return std::nullopt;
    for (const char* scheme : {"ecmascript", "vrmlscript", "javascript"}) {
        if (OS_startsWithIgnoreCase(scheme, url.substr(0, colon)))
            return url.substr(colon + 1);
    }
    return std::nullopt;
}

} // namespace

ES_ScriptNode::ES_ScriptNode(AV_ScriptLink link, SG_Node& node, std::string baseURL)
    : m_engine(ES_Engine::acquire()), m_link(std::move(link)), m_node(&node), m_baseURL(std::move(baseURL))
{
    if (!m_engine)
        return;
    m_cx = m_engine->getContext();
    // A failed set-up leaves m_cx null, which makes enter() refuse every later call, and drops the
    // exception that the set-up may have left in the shared context.
    if (!initEngine())
        JS_ClearPendingException(std::exchange(m_cx, nullptr));
}

ES_ScriptNode::~ES_ScriptNode()
{
    m_fields.clear();
    // Taken before the reset below, after which the global can no longer be asked. A host without
    // an engine has no initialized root.
    const bool hasRealm = m_global.initialized() && m_global;
    // The global may outlive the host until the next collection.
    if (hasRealm)
        JS::SetReservedSlot(m_global, kHostSlot, JS::UndefinedValue());
    // The root has to be gone before the engine is released or destroyed.
    m_global.reset();
    // The last host takes the whole heap with it.
    if (hasRealm && m_engine.use_count() > 1)
        m_engine->releaseRealm();
}

ES_ScriptNode& ES_ScriptNode::of(JSContext* cx)
{
    // Dereferenced without a test, so it may be called only while the current global belongs to a
    // living host. Where that is not certain, find() is the one to use.
    return *JS::GetMaybePtrFromReservedSlot<ES_ScriptNode>(JS::CurrentGlobalOrNull(cx), kHostSlot);
}

ES_ScriptNode* ES_ScriptNode::find(JSContext* cx)
{
    JSObject* global = JS::CurrentGlobalOrNull(cx);
    return global ? JS::GetMaybePtrFromReservedSlot<ES_ScriptNode>(global, kHostSlot) : nullptr;
}

bool ES_ScriptNode::initEngine()
{
    m_global.init(m_cx, m_engine->newRealm());
    if (!m_global)
        return ES_FAIL("JS Engine Global Object not initialized!\n");
    // Set before the realm is entered, so that of() and the prefix of log lines already work while
    // the classes are being set up.
    JS::SetReservedSlot(m_global, kHostSlot, JS::PrivateValue(this));

    const JSAutoRealm realm(m_cx, m_global);
    if (!ES_guardTextOperations(m_cx) || !initClasses())
        return ES_FAIL("JS Engine Custom classes not initialized!\n");
    return Browser_create(m_cx, m_global, "Browser")
           && ES_defineFunctions(m_cx, m_global, kGlobalFunctions, nullptr);
}

bool ES_ScriptNode::initClasses()
{
    m_classes = {&ES_getMatrixClass(), &ES_getBrowserClass()};
    // Walks all type codes from 0 to kMFNode, which must stay the highest one; codes without a
    // class are skipped. The matrix and Browser classes have no code and take slots 0 and 1.
    for (uint32_t code = 0; SG_Type{code} <= SG_Type::kMFNode; ++code) {
        if (const ES_Class* type = ES_findClass(SG_Type{code}))
            m_classes.push_back(type);
    }
    const JS::RootedObject prototypes(m_cx, JS_NewObjectWithGivenProto(m_cx, &prototypesClass, nullptr));
    if (!prototypes || m_classes.size() > kMaxClasses)
        return false;
    // The holder is reachable from the global before it is filled, so getPrototype() can already
    // serve the classes that are done while later ones initialize.
    JS::SetReservedSlot(m_global, kPrototypesSlot, JS::ObjectValue(*prototypes));
    for (size_t i = 0; i < m_classes.size(); ++i) {
        JSObject* prototype = m_classes[i]->initialize(m_cx, m_global);
        if (!prototype)
            return false;
        // Stored at once, with nothing in between that could collect: the prototype is held by a
        // plain pointer until it is in its slot.
        JS::SetReservedSlot(prototypes, i, JS::ObjectValue(*prototype));
    }
    return true;
}

JSObject* ES_ScriptNode::getPrototype(const ES_Class& type) const
{
    // Classes are compared by address. One that is not in the list yields the list's size, which
    // is no valid slot and gives null.
    const auto slot = static_cast<size_t>(std::ranges::find(m_classes, &type) - m_classes.begin());
    const JS::Value prototypes = JS::GetReservedSlot(m_global, kPrototypesSlot);
    if (slot == m_classes.size() || !prototypes.isObject())
        return nullptr;
    return JS::GetReservedSlot(&prototypes.toObject(), slot).toObjectOrNull();
}

template <typename Body>
void ES_ScriptNode::enter(Body body)
{
    // The one gate for calls from the scene: a host whose set-up failed, or whose script once ran
    // out of time, silently does nothing.
    if (!m_cx || m_switchedOff || !ES_Engine::isAvailable())
        return;
    // The guards end in reverse order: the outer exception is restored first, then the realm is
    // left, then the run ends, and the deferred freeing comes last.
    const SG_DeferredFree deferred;
    const ES_Engine::Run run(*m_engine);
    const JSAutoRealm realm(m_cx, m_global);
    // The scene may call in while another script is on its way out with an exception.
    const JS::AutoSaveExceptionState outerException(m_cx);
    body();
}

void ES_ScriptNode::wrapFields()
{
    // All wrappers are made before the first accessor is defined. The accessors keep the address
    // of an element of m_fields, and a later push_back could move the elements.
    for (int i = 0; i < m_node->getFieldCount(); ++i) {
        if (SG_Field* field = m_node->getField(i))
            m_fields.push_back(ES_Field::createField(*field, 0));
    }
    // The properties can be redefined, because the handler of an event has the name of its field.
    for (const ES_Field::Ptr& wrapper : m_fields) {
        const SG_Field& field = *wrapper->getField();
        const JS::RootedObject getter(m_cx, ES_newFunction(m_cx, kFieldGetter, &wrapper));
        // The setter is not attempted after a failed getter, whose exception is still pending. A
        // field that fails is reported, and the loop goes on with the next.
        const JS::RootedObject setter(m_cx, getter ? ES_newFunction(m_cx, kFieldSetter, &wrapper) : nullptr);
        if (setter
            && JS_DefineProperty(m_cx, m_global, field.getName().c_str(), getter, setter, JSPROP_ENUMERATE))
            continue;
        JS_Field_reportError(m_cx);
        if (field.getType() == SG_Type::kSFBool)
            ES_ERROR("Can't define property for SF_Bool %s !", field.getName().c_str());
        else
            ES_ERROR("ES_%s::Can define property for %s", field.getTypeName(), field.getName().c_str());
    }
}

ES_Field* ES_ScriptNode::findField(const SG_Field& field) const
{
    // Matches the field by address, not by name or value.
    const auto wrapper = std::ranges::find(m_fields, &field, &ES_Field::getField);
    if (wrapper != m_fields.end())
        return wrapper->get();
    ES_WARNING("field not found\n");
    return nullptr;
}

void ES_ScriptNode::initialize()
{
    enter([this] {
        // Wrappers left by an earlier call show that this is not the first. Wrapping again would
        // move the elements that the accessors point to.
        if (!m_fields.empty())
            return ES_ERROR("Internal error - already initialized\n");
        const auto* url = m_node->getFieldAs<SG_MFString>("url");
        if (!url)
            return ES_ERROR("Null url field - cannot run script\n");
        // Must come before the script runs, since its top-level code may already use the fields.
        wrapFields();
        if (url->getCount() == 0)
            return ES_ERROR("Failed to find a valid script\n");
        if (!runFirstScript(*url))
            return;

        // Set before the script's own function is called, so events that this call sets off are
        // delivered, and a failure in that function does not stop later events.
        m_initialized = true;
        if (JS_Field_hasFunction(m_cx, m_global, "initialize")
            && callFunction("initialize", JS::HandleValueArray::empty()))
            commit();
        // Looked up once, after the function above has run: a function that "initialize" defines
        // is noticed, one defined later is not.
        m_hasEventsProcessed = JS_Field_hasFunction(m_cx, m_global, "eventsProcessed");
    });
}

void ES_ScriptNode::shutdown()
{
    // A scene that closes must not wait for its scripts beyond what one frame grants them.
    if (!std::exchange(m_initialized, false) || !ES_Engine::hasFrameTime())
        return;
    enter([this] {
        // A script without this function still has its pending writes committed; one whose
        // function fails does not.
        if (!JS_Field_hasFunction(m_cx, m_global, "shutdown")
            || callFunction("shutdown", JS::HandleValueArray::empty()))
            commit();
    });
}

void ES_ScriptNode::processEvent(const SG_Field& field, double time)
{
    // Without a script there is no function to call: the url has said why, once.
    if (!m_initialized)
        return;
    enter([&] {
        // The field's value goes first and the time stamp second, and both stay rooted during the
        // call.
        JS::RootedValueArray<2> arguments(m_cx);
        arguments[1].set(ES_number(time));
        if (ES_Field* wrapper = findField(field)) {
            wrapper->dropWorkCopy(); // What the script wrote to the last event must not hide this one.
            if (!wrapper->getJSValue(m_cx, arguments[0]))
                return reportFailure(nullptr);
        } else {
            // An unknown field does not stop the event: the function is called all the same, with
            // null as the value.
            ES_ERROR("can not find the related field:");
            arguments[0].setNull();
        }
        if (callFunction(field.getName().c_str(), arguments))
            commit();
    });
}

void ES_ScriptNode::eventsProcessed(double time)
{
    enter([&] {
        const JS::RootedValue argument(m_cx, ES_number(time));
        if (m_hasEventsProcessed && callFunction("eventsProcessed", JS::HandleValueArray(argument)))
            commit();
    });
}

/// As with every list of urls, the first that can be had is the one (ISO/IEC 14772-1, 4.5.2).
bool ES_ScriptNode::runFirstScript(const SG_MFString& urls)
{
    JS::RootedScript script(m_cx);
    // The search ends at the first url that compiles, even if its script then fails to run. It
    // also ends when a compilation runs out of time, since that switches the script off.
    for (int i = 0; !script && i < urls.getCount() && !m_switchedOff; ++i) {
        m_loading = i + 1;
        const std::string* url = urls.getString(i);
        // The known scene line belongs to the first string alone, so the others pass 0. A null
        // string becomes an empty url, which is refused as a file.
        script = load(url ? *url : std::string(), i == 0 ? urls.getFirstLine() : 0);
    }
    m_codeURL = script ? m_loading : 0;
    JS::RootedValue result(m_cx);
    // If the limits refuse the run, the script is not executed and the result is handled like that
    // of a script that threw.
    const bool ran = script && m_engine->checkLimits() && JS_ExecuteScript(m_cx, script, &result);
    if (script && !ran) {
        reportFailure(nullptr);
        if (!m_switchedOff)
            ES_ERROR("Script evaluation failed!");
    }
    // Cleared after the reports above, so that they can still name the url by its place in the
    // list.
    m_loading = 0;
    return ran;
}

JSScript* ES_ScriptNode::load(const std::string& url, int sceneLine)
{
    // Both are reset before anything can fail, as describePlace() reads them and would otherwise
    // name the file or line of the url tried before.
    m_file.clear();
    m_firstLine = 0;
    if (const auto script = scriptOf(url)) {
        // The code begins after the scheme, on the line of the string.
        m_firstLine = sceneLine;
        return compile(*script);
    }
    std::string text;
    if (!readScriptFile(url, text))
        return nullptr;
    // Set before compiling, so that a syntax error is logged under the file's name.
    m_file = url;
    return compile(text);
}

/// Reads a script file as the scene's media are found, relative to the scene, and holds it to the bound
/// of a scene file.
bool ES_ScriptNode::readScriptFile(const std::string& url, std::string& text)
{
    // An empty url is turned away before it could be resolved against the scene's own address.
    const auto path = url.empty() ? std::nullopt : UT_resolveURLToLocalPath(url, m_baseURL);
    if (!path)
        return ES_FAIL("\"%s\" is neither a script nor a local file", url.c_str());
    uint32_t size = 0;
    OS_Status status = OS_getFileSize(*path, size);
    // The size is checked before the file is read, so a file that is too large is not loaded into
    // memory.
    if (status == kOk && size > UT_kSceneFileLimit.getBytes())
        return ES_FAIL("\"%s\" is refused: %u bytes is more than %s allows", url.c_str(), size,
                       UT_kSceneFileLimit.key);
    if (status == kOk)
        status = OS_readFile(*path, text);
    if (status != kOk)
        return ES_FAIL("\"%s\" cannot be read from %s: %s", url.c_str(), path->c_str(),
                       OS_getErrorString(status));
    return true;
}

/// Scripts are read as Latin-1, as the text of the scene is.
JSScript* ES_ScriptNode::compile(std::string_view text)
{
    std::u16string wide(text.size(), u'\0');
    // The byte must pass through unsigned char: 0xE9 becomes U+00E9, whereas a signed char would
    // be extended to 0xFFE9.
    std::ranges::transform(text, wide.begin(), [](unsigned char byte) { return char16_t{byte}; });

    JS::CompileOptions options(m_cx);
    options.setFileAndLine(m_file.empty() ? "jss" : m_file.c_str(), m_firstLine > 0 ? m_firstLine : 1);
    JS::SourceText<char16_t> source;
    JSScript* script = nullptr;
    // The source only borrows the characters, so `wide` must live until JS::Compile has returned.
    if (m_engine->checkLimits() && source.init(m_cx, wide.data(), wide.size(), JS::SourceOwnership::Borrowed))
        script = JS::Compile(m_cx, options, source);
    if (!script)
        reportFailure(nullptr);
    return script;
}

bool ES_ScriptNode::callFunction(const char* name, const JS::HandleValueArray& arguments)
{
    JS::RootedValue result(m_cx);
    // True means that the function ran to its end, and callers commit on that alone. A collection
    // is offered after the call, when its temporary values are no longer needed.
    if (m_engine->checkLimits() && JS_CallFunctionName(m_cx, m_global, name, arguments, &result)) {
        JS_MaybeGC(m_cx);
        return true;
    }
    reportFailure(UT_format("call function [%s] failed\n", name).c_str());
    return false;
}

void ES_ScriptNode::reportFailure(const char* what)
{
    // Kept in a variable because it is needed three times: to collect garbage, to drop the
    // exception, and to leave out the general message at the end.
    const bool outOfStorage = m_engine->hasRunOutOfStorage();
    if (JS_IsThrowingOutOfMemory(m_cx) || outOfStorage)
        JS_GC(m_cx);
    if (outOfStorage)
        JS_ClearPendingException(m_cx); // Its line is logged.
    JS_Field_reportError(m_cx);
    // Run again, it would run out again, and a scene would wait for it at every event.
    if (m_engine->hasRunOutOfTime() && !std::exchange(m_switchedOff, true)) {
        // Tells which limit was hit: the time on the clock, including waiting; the rest of a
        // frame, when the run was granted less than a full call; or the call time itself. With a
        // call time of 5 s and 1.5 s granted, the second applies.
        if (m_engine->hasWaitedTooLong())
            ES_ERROR(
                "switched off: it took more than %.3f s on the clock, though it ran for less than %.3f s: "
                "a call may take %d times its time (script.callTime) while it waits",
                m_engine->getRunWallTime(), m_engine->getRunTime(), ES_Engine::kWaitFactor);
        else if (m_engine->getRunTime() < m_engine->getCallTime())
            ES_ERROR("switched off: it ran for more than %.3f s, what its frame had left after a Script that "
                     "ran out of time (script.frameTime)",
                     m_engine->getRunTime());
        else
            ES_ERROR("switched off: it ran for more than %g s (script.callTime)", m_engine->getCallTime());
    } else if (what && !m_switchedOff && !outOfStorage) {
        // Reached when time and storage are not the cause. A script that is already switched off
        // adds no further message here.
        ES_ERROR("%s", what);
    }
}

bool ES_ScriptNode::takeRoute()
{
    // Read once and shared by all hosts, while the count belongs to this host. With a limit of
    // 10000 the 10000th route is accepted and the next refused; giveBackRoute() makes room again.
    static const double limit = OS_getConfigDouble("script.maxRoutes", kMaxRoutes);
    if (m_routes >= limit)
        return ES_FAIL(
            "Browser.addRoute refused: the script has added %u routes, as many as script.maxRoutes "
            "allows",
            m_routes);
    ++m_routes;
    return true;
}

void ES_ScriptNode::commit()
{
    // Committing may lead back into this host, and the loop stays valid because m_fields is not
    // changed after wrapFields().
    for (const ES_Field::Ptr& wrapper : m_fields) {
        // What a script writes to an eventIn is not sent to the scene; it lasts until
        // processEvent() drops the work copy for the next event.
        if (wrapper->getField()->getScope() != SG_Scope::kEventIn)
            wrapper->commit();
    }
}

std::string ES_ScriptNode::getName() const
{
    if (!m_node->getDEFName().empty())
        return "Script " + m_node->getDEFName();
    if (m_node->getSourceLine() > 0)
        return UT_format("Script at scene line %d", m_node->getSourceLine());
    return "Script without a name";
}

std::string ES_ScriptNode::describePlace() const
{
    // Lines are the scene's unless a file or a url is named; an inlined scene is named too.
    std::string place = getName();
    // A base without a local path is logged as a URL with its user info removed, so that no
    // password in it reaches the log.
    if (!m_baseURL.empty() && m_baseURL != m_link.getWorldURL())
        place += ", in " + UT_resolveURLToLocalPath(m_baseURL).value_or(UT_removeUserInfo(m_baseURL));
    // A file is named by its url. Code from the second url gives ", url 2", as its scene line is
    // unknown. Code in the first url with a known line gets neither, because its line number
    // already points into the scene.
    if (!m_file.empty())
        place += ", " + m_file;
    else if (const int url = m_loading > 0 ? m_loading : m_codeURL; url > 0 && m_firstLine == 0)
        place += UT_format(", url %d", url);
    // The code that runs may be another Script's, whose event has led here.
    if (unsigned line = 0;
        JS::GetScriptedCallerGlobal(m_cx) == m_global && JS::DescribeScriptedCaller(m_cx, nullptr, &line))
        place += UT_format(", line %u", line);
    return place;
}

std::string ES_ScriptNode::describeRunningScript()
{
    const auto engine = ES_Engine::ofThisThread();
    // During a collection the engine may not be asked.
    if (!engine || JS::RuntimeHeapIsBusy())
        return {};
    // Outside a Script's realm there is no host, and the empty prefix leaves the message as it is.
    const ES_ScriptNode* host = find(engine->getContext());
    return host ? host->describePlace() + ": " : std::string();
}

namespace {

void logForScript(OS_LogLevel level, const char* file, int line, const char* format, va_list arguments)
{
    // Tested first, so that a disabled message costs neither the formatting nor the search for the
    // running line.
    if (!OS_logIsEnabled(level, "script", file))
        return;
    const std::string message = OS_formatList(format, arguments);
    const std::string place = ES_ScriptNode::describeRunningScript();
    // Both parts are passed as arguments and not as the format, because script text and file names
    // may contain percent signs.
    if (level == OS_LogLevel::kError)
        OS_logError("script", file, line, "%s%s", place.c_str(), message.c_str());
    else
        OS_logWarning("script", file, line, "%s%s", place.c_str(), message.c_str());
}

} // namespace

void ES_logError(const char* file, int line, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // The list is used up by this call; it is started and ended here, in the variadic function
    // itself, as the language demands.
    logForScript(OS_LogLevel::kError, file, line, format, arguments);
    va_end(arguments);
}

void ES_logWarning(const char* file, int line, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    logForScript(OS_LogLevel::kWarning, file, line, format, arguments);
    va_end(arguments);
}
