#pragma once

#include "player/presenter/ScriptNode/AV_ScriptLink.h"
#include "player/presenter/ScriptNode/ES_Engine.h"
#include "player/presenter/ScriptNode/ES_Field.h"

#include <set>
#include <string>
#include <string_view>

/// Runs the script of one Script node in a realm of its own, whose global object has the node's fields as
/// properties. After each successful call it commits what the script wrote.
///
/// Host's thread only. Any call may lead back into this host, and the caller keeps it alive meanwhile.
class ES_ScriptNode {
public:
    /// A host whose engine fails to start logs that, and its calls do nothing. A script file that the url
    /// names is found relative to `baseURL`, the URL of the scene, as the scene's media are.
    ES_ScriptNode(AV_ScriptLink link, SG_Node& node, std::string baseURL);
    ~ES_ScriptNode();
    ES_ScriptNode(const ES_ScriptNode&) = delete;
    ES_ScriptNode& operator=(const ES_ScriptNode&) = delete;

    /// Runs the first url that gives a script, in the order of the list, and calls "initialize". Each url
    /// that gives none is logged in a line.
    void initialize();
    void shutdown();
    /// Calls the function that is named after the field, with the field's value and `time`, the time stamp of
    /// the event.
    void processEvent(const SG_Field& field, double time);
    void eventsProcessed(double time);

    [[nodiscard]] bool hasEventsProcessed() const { return m_hasEventsProcessed; }

    /// For native functions: the host whose script is running.
    [[nodiscard]] static ES_ScriptNode& of(JSContext* cx);
    /// The host whose global is the current one, or null.
    [[nodiscard]] static ES_ScriptNode* find(JSContext* cx);
    [[nodiscard]] const AV_ScriptLink& getLink() const { return m_link; }

    /// What a line of the log begins with while the engine of the calling thread is in a Script's realm: its
    /// name (getName()), then the url that it loads or the file that its code came from, and the line of its
    /// code that runs, such as "Script S, line 3: ". Empty outside every Script.
    [[nodiscard]] static std::string describeRunningScript();
    /// "Script S" for the DEF name S; for a Script without one, the line of the scene on which it begins.
    [[nodiscard]] std::string getName() const;

    /// Whether the script calls the method of that name for the first time.
    [[nodiscard]] bool isFirstCallOf(std::string_view method) { return m_called.emplace(method).second; }

    /// Counts a route that the script adds; false, logged, once it has as many as script.maxRoutes allows.
    [[nodiscard]] bool takeRoute();
    /// For a route that the script deletes.
    void giveBackRoute()
    {
        if (m_routes > 0)
            --m_routes;
    }
    /// Null if the set-up failed.
    [[nodiscard]] JSObject* getPrototype(const ES_Class& type) const;

private:
    template <typename Body>
    void enter(Body body);

    bool initEngine();
    bool initClasses();
    void wrapFields();
    [[nodiscard]] ES_Field* findField(const SG_Field& field) const;
    bool runFirstScript(const SG_MFString& urls);
    /// Compiles the script that a url holds or names; null, logged, when it gives none.
    /// `sceneLine`: where the url's text begins in the scene, or 0.
    JSScript* load(const std::string& url, int sceneLine);
    bool readScriptFile(const std::string& url, std::string& text);
    JSScript* compile(std::string_view text);
    bool callFunction(const char* name, const JS::HandleValueArray& arguments);
    /// After a call failed: logs why, and switches the script off when it ran out of time.
    void reportFailure(const char* what);
    void commit();
    [[nodiscard]] std::string describePlace() const;

    std::shared_ptr<ES_Engine> m_engine; ///< First, as the roots below must go before it.
    JSContext* m_cx = nullptr;           ///< Null unless the set-up succeeded.
    AV_ScriptLink m_link;
    SG_NodePin m_node;
    std::string m_baseURL;
    std::string m_file; ///< The url of the file that the script came from; empty for a script in the url.
    int m_loading = 0;  ///< While a url is being loaded, its place in the list, from 1.
    int m_codeURL = 0;  ///< The place in the list of the url that gave the script, from 1; 0 for none.
    /// The scene's line on which the code in the url begins, and by which the engine counts its lines; 0 for
    /// code of a file, or one whose line is not known, whose lines the engine counts from 1.
    int m_firstLine = 0;
    JS::PersistentRootedObject m_global;
    /// In the order of the global's prototype slots. A root of its own for each prototype would be traced at
    /// every minor collection, for every script; through the global, only a collection that marks it does.
    std::vector<const ES_Class*> m_classes;
    ES_FieldVector m_fields; ///< Never changed once made: the accessors of the fields point into it.
    bool m_initialized = false;
    bool m_hasEventsProcessed = false;
    bool m_switchedOff = false;                  ///< For good, once a call ran out of time.
    uint32_t m_routes = 0;                       ///< Added by the script and not deleted by it.
    std::set<std::string, std::less<>> m_called; ///< The methods left out here that the script has called.
};
