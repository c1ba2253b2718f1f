#pragma once

#include <cstddef>

class SG_Field;
class SG_Node;
class SG_Observerlist;

/// Watches fields for changes, nodes for deletion, and scenes for a new root and for deletion.
///
/// The link is known to both ends: whichever goes first undoes it, at any time, also in the middle
/// of a notification. Like every change to a scene, that must happen under the scene's mutex.
class SG_Observer {
public:
    SG_Observer() = default;
    SG_Observer(const SG_Observer&) = delete;
    SG_Observer& operator=(const SG_Observer&) = delete;
    virtual ~SG_Observer();

    /// A watched node is being deleted: its fields are intact and its owners still hold it, but
    /// weak references to it are null already. Null stands for a watched scene.
    virtual void nodeDeleted(SG_Node* node);

    /// A watched field changed. A scene passes null before its root changes and its root field after.
    virtual void update(SG_Field* field) = 0;

    /// For an observer that watches several fields of one node through `SG_Node::addFieldWatcher`: whether a
    /// change of that field of the node is its concern. Fields that it observes on their own are always.
    [[nodiscard]] virtual bool watches(const SG_Field& /*field*/) const { return true; }

    /// Leaves every field, node and scene that this observer watches.
    void stopObserving();

    /// Starts loading what update() will read `depth` steps further on: at 1 what it reads beyond the
    /// observer's own first lines, which the caller has fetched before; at 2 what the observers that it
    /// notifies in turn read at 1, and so on, as far as the observer knows. A walk over a long list calls it
    /// a turn for each step ahead of an observer, so that the chain of objects that each notification reaches
    /// is loaded in the turns before it. It only reads.
    virtual void fetch(int /*depth*/) const {}

private:
    friend class SG_Observerlist;

    struct Cell;

    Cell* m_cells = nullptr;
};

/// The observers of one field, node or scene, newest first. An observer may be in it more than once.
class SG_Observerlist {
public:
    SG_Observerlist() = default;
    SG_Observerlist(const SG_Observerlist&) = delete;
    SG_Observerlist& operator=(const SG_Observerlist&) = delete;
    ~SG_Observerlist();

    [[nodiscard]] bool isEmpty() const { return m_cells == nullptr; }

    void add(SG_Observer& observer);

    /// Takes out the observer's newest entry; false when it has none.
    bool remove(SG_Observer& observer);

    /// `remove` that logs an absent observer.
    bool setInvalid(SG_Observer& observer);

    void clear();

    /// Calls `update` on each observer. They may add and remove observers and destroy this list:
    /// one that is removed before its turn is not told, nor is one that is added meanwhile.
    void notifyUpdate(SG_Field* field);

    /// `notifyUpdate` for the observers that `watches` the field.
    void notifyWatchers(SG_Field* field);

    /// Takes out each observer in turn and calls its `nodeDeleted`.
    void notifyDeleted(SG_Node* node);

    /// Starts loading what a notification reads `depth` steps on: at 1 the first cell and the first lines
    /// of the newest observer, beyond that what its own `fetch` asks for one step less far. It follows the
    /// newest only, which is all that most lists have.
    void fetch(int depth) const;

private:
    friend class SG_Observer;

    using Cell = SG_Observer::Cell;
    class Walk;

    void erase(Cell& cell);

    Cell* m_cells = nullptr;
    SG_Observer* m_newest = nullptr; // The observer of the first cell, which a walk then need not read.
};
