#pragma once

#include "general/os/OS_Mutex.h"
#include "general/scenegraph/SG_Route.h"

/// PROTO names to their definitions. Shared, because it outlives the scene that a scene
/// replacement carries, and `SG_NodeCreator` follows it there.
using SG_ProtoTable = SG_StringTable<SG_Ref<SG_Proto>>;

/// A root node with the DEF names, routes and PROTOs that belong to it. Owned by the presenter, by
/// the command that carries it, or by the PROTO whose body it is.
///
/// Its mutex is the scene graph's only lock, and the scene graph never takes it: whoever reads or
/// changes a scene that another thread can reach does, with `std::scoped_lock lock(scene)`.
class SG_Scene {
public:
    /// Scenes that are presented together are given one mutex.
    explicit SG_Scene(std::shared_ptr<OS_Mutex> mutex);
    SG_Scene() : SG_Scene(std::make_shared<OS_Mutex>()) {}
    SG_Scene(const SG_Scene&) = delete;
    SG_Scene& operator=(const SG_Scene&) = delete;

    /// Deletes the routes, tells the observers `nodeDeleted(nullptr)` and lets the root go.
    /// Nodes that are held elsewhere live on without a scene.
    ~SG_Scene();

    /// Recursive.
    void lock() { m_mutex->lock(); }
    void unlock() { m_mutex->unlock(); }

    /// For whoever must hold it, or wait for it, while the scene may be deleted.
    [[nodiscard]] const std::shared_ptr<OS_Mutex>& getMutex() const { return m_mutex; }

    [[nodiscard]] SG_Node* getRootNode() const { return m_root.getValue(); }
    [[nodiscard]] SG_SFNode& getRootField() { return m_root; }

    /// Observers get `update(nullptr)` before the change and `update` of the root field after it.
    void setRootNode(SG_Node* node);

    void addObserver(SG_Observer& observer);
    void removeObserver(SG_Observer& observer);

    /// The scene around a PROTO body, else null. A parent that lies inside this scene is ignored.
    [[nodiscard]] SG_Scene* getParent() const { return m_parent.get(); }
    void setParent(SG_Scene* parent);

    /// Whether `outer` is this scene or one around it.
    [[nodiscard]] bool isWithin(const SG_Scene* outer) const;

    /// The event cascade, counted by the outermost scene. The presenter starts one each frame and one for
    /// each input event.
    [[nodiscard]] int64_t getCascade() const;
    void nextCascade();
    void resetCascade();

    [[nodiscard]] const SG_DEFTable& getDEFTable() const { return m_defs; }
    [[nodiscard]] SG_Node* findNode(std::string_view defName) const { return m_defs.get(defName).get(); }

    /// Replaces an earlier node of that name.
    void addDEF(std::string_view name, SG_Node* node);

    /// Returns the node that had the name, or null.
    SG_Node* removeDEF(std::string_view name);

    /// The first match of a depth-first search from the root that does not enter PROTO bodies.
    [[nodiscard]] SG_Node* findNodeById(int id) const;

    /// Puts `node`, which may be null, wherever the node of that name is held, except inside `node`.
    void replaceNode(std::string_view defName, SG_Node* node);

    /// Deletes the node wherever it is held. The root is only taken off the scene.
    void deleteNode(SG_Node* node);

    [[nodiscard]] const std::shared_ptr<SG_ProtoTable>& getProtoTable() const { return m_protos; }
    [[nodiscard]] SG_Proto* findProto(std::string_view name) const;

    /// Replaces an earlier PROTO of that name.
    void addProto(std::string_view name, SG_Ref<SG_Proto> proto);

    /// Lets the present PROTOs go; null installs an empty table.
    void replaceProtoTable(std::shared_ptr<SG_ProtoTable> table);

    /// The first route of the chain, in the order of adding.
    [[nodiscard]] SG_Route* getRoutes() const { return m_routes.get(); }

    /// Appends the route and those chained after it.
    bool addRoute(std::unique_ptr<SG_Route> route);

    /// Deletes the newest route of that name; false, logged, when there is none.
    bool removeRoute(std::string_view defName);

    /// Deletes the first route that joins exactly these; false when there is none.
    bool removeRouteBetween(const SG_Node* srcNode, const SG_Field* srcField, const SG_Node* dstNode,
                            const SG_Field* dstField);

    void removeAllRoutes();

    /// Replaces the routes, root and PROTOs of `target` by this scene's, which is left empty.
    void moveContentsTo(SG_Scene& target);

    void accept(SG_Visitor& visitor);

    /// For `SG_Weak`.
    [[nodiscard]] const SG_Lifetime& getLifetime() const { return m_lifetime; }

private:
    friend class SG_Node;
    friend class SG_Proto;

    /// All of the destructor's work, for the body of a PROTO that is deleted but not yet freed.
    void shutDown();
    void forgetNode(const SG_Node& node);
    void deleteRoute(SG_Route& route);
    [[nodiscard]] std::unique_ptr<SG_Route> takeRoutes();

    SG_Lifetime m_lifetime;
    SG_DEFTable m_defs;
    SG_StringTable<SG_Weak<SG_Route>> m_routeDEFs;
    std::shared_ptr<SG_ProtoTable> m_protos;
    std::unique_ptr<SG_Route> m_routes;
    SG_Route* m_lastRoute = nullptr;
    SG_SFNode m_root;
    SG_Observerlist m_observers;
    SG_Weak<SG_Scene> m_parent;
    int64_t m_cascade = 0;
    bool m_isShuttingDown = false;
    std::shared_ptr<OS_Mutex> m_mutex;
};

/// Holds the mutex of a scene, which may be null, and may be deleted meanwhile.
class SG_SceneLock {
public:
    explicit SG_SceneLock(const SG_Scene* scene)
        : m_mutex(scene ? scene->getMutex() : nullptr),
          m_lock(m_mutex ? std::unique_lock(*m_mutex) : std::unique_lock<OS_Mutex>())
    {}

private:
    std::shared_ptr<OS_Mutex> m_mutex;
    std::unique_lock<OS_Mutex> m_lock;
};
