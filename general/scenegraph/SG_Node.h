#pragma once

#include "general/scenegraph/SG_DeferredFree.h"
#include "general/scenegraph/SG_FieldSlots.h"
#include "general/scenegraph/SG_Fields.h"
#include "general/scenegraph/SG_OwnedOrLent.h"
#include "general/scenegraph/SG_OwnerList.h"

class SG_Proto;

/// A type name that outlives every node of its type, such as that of a built-in type: nodes borrow it.
struct SG_PermanentName {
    const std::string& name;
};

/// A scene node: a type name, an ordered set of fields and an optional DEF name.
///
/// A node lives while a field (its owners: a DEF and each USE) or an `SG_Ref` holds it, or until
/// `destroy` overrides them all. Being deleted and being freed are two steps; see `SG_DeferredFree`
/// and `SG_NodePin`. Keep an `SG_WeakNode` to a node that may go. Make nodes with `SG_NodeCreator`
/// or `SG_makeNode`. Nodes have no lock: callers hold the scene's mutex.
class SG_Node {
public:
    /// No path from a node down to a leaf, PROTO bodies included, has more nodes than this, and
    /// there are no cycles. Code that walks a scene may therefore recurse.
    static constexpr int kMaxDepth = 500;

    static constexpr int kNoId = -1;

    /// A node with that many empty field slots, and a copy of the type name.
    explicit SG_Node(std::string_view typeName, int fieldCount = 0);
    /// The same, borrowing the name.
    SG_Node(SG_PermanentName typeName, int fieldCount);
    SG_Node(const SG_Node&) = delete;
    SG_Node& operator=(const SG_Node&) = delete;

    /// A node lies in the open `SG_FieldBlock` of its thread if there is room, before the fields made
    /// after it, so that the node and its fields are one allocation. `delete` gives back what it took.
    [[nodiscard]] static void* operator new(size_t size);
    static void operator delete(SG_Node* node, std::destroying_delete_t);
    /// Only for a constructor that throws.
    static void operator delete(void* memory);

    [[nodiscard]] const std::string& getTypeName() const { return *m_typeName; }

    /// Empty when the node has none. The scene learns of a new name at the next `setScene`.
    [[nodiscard]] const std::string& getDEFName() const;
    void setDEFName(std::string_view name);

    /// The BIFS node identifier, or `kNoId`.
    [[nodiscard]] int getNodeId() const { return m_nodeId; }
    void setNodeId(int id) { m_nodeId = id; }

    /// The line of the scene text on which the node begins, for messages; 0 when it is not known.
    [[nodiscard]] int getSourceLine() const { return m_sourceLine; }
    void setSourceLine(int line) { m_sourceLine = line; }

    /// The presenter's own; null in a new node and in a copy.
    [[nodiscard]] void* getPresenter() const { return m_presenter; }
    void setPresenter(void* presenter) { m_presenter = presenter; }

    /// This node as a PROTO definition or instance; null for any other node.
    [[nodiscard]] virtual SG_Proto* asProto() { return nullptr; }
    [[nodiscard]] const SG_Proto* asProto() const { return const_cast<SG_Node*>(this)->asProto(); }
    [[nodiscard]] bool isProtoInstance() const { return asProto() != nullptr; }

    [[nodiscard]] int getFieldCount() const { return static_cast<int>(m_fields.size()); }

    /// Null outside the range and for an empty slot.
    [[nodiscard]] SG_Field* getField(int index) const
    {
        return index >= 0 && index < getFieldCount() ? m_fields[static_cast<size_t>(index)].get() : nullptr;
    }

    /// The first field with exactly that name or alias, or null.
    [[nodiscard]] SG_Field* getFieldByName(std::string_view name) const;

    /// The field that receives the events of that name: one by that name, or "x" for "set_x"; null for
    /// a field that takes no events.
    [[nodiscard]] SG_Field* getEventIn(std::string_view name) const;

    /// The field that sends the events of that name: one by that name, or "x" for "x_changed".
    [[nodiscard]] SG_Field* getEventOut(std::string_view name) const;

    /// A field by its name, or by one of the event names of an exposedField ("set_x", "x_changed").
    [[nodiscard]] SG_Field* getFieldByEventName(std::string_view name) const;

    /// Null also when the field is not of class `F`: `node.getFieldAs<SG_SFBool>("loop")`.
    template <typename F>
    [[nodiscard]] F* getFieldAs(std::string_view name) const
    {
        return SG_fieldCast<F>(getFieldByName(name));
    }

    /// Fills a slot of a node under construction. Returns the field that is left over: the slot's
    /// former one, or `field` itself when it cannot be placed.
    std::unique_ptr<SG_Field> setField(int index, std::unique_ptr<SG_Field> field);

    /// Adds a slot; false for null or nodes too deep. Pointers to the other fields stay valid.
    bool appendField(std::unique_ptr<SG_Field> field);

    /// Null when the node is not attached or its scene is gone.
    [[nodiscard]] SG_Scene* getScene() const { return m_scene.get(); }

    /// Attaches the subtree and registers its DEF names. Stops below a node that is in the scene
    /// already. A node of an enclosing scene stays there when a PROTO body borrows it.
    void setScene(SG_Scene* scene);

    /// The fields that hold this node, oldest first.
    [[nodiscard]] std::span<SG_Field* const> getOwners() const { return m_owners.getFields(); }

    /// For `SG_Observer::nodeDeleted`. Both calls do nothing once the node is deleted.
    void addObserver(SG_Observer& observer);
    void removeObserver(SG_Observer& observer);

    /// For an observer of several fields of this node: one entry here in place of one in each field. It is
    /// told of a change to each field that its `watches` accepts, before the field's own observers, and not
    /// of the node's deletion. Both calls do nothing once the node is deleted.
    void addFieldWatcher(SG_Observer& observer);
    void removeFieldWatcher(SG_Observer& observer);

    /// Copies the subtree, with its DEF names and its sharing but without ids, observers or scene.
    [[nodiscard]] SG_NodeRef clone(SG_NodeCopies& copies) const;

    /// Deletes the node whoever holds it. In this order: weak references turn null, observers are
    /// told, owners drop it and notify, its DEF name leaves the scene, and it lets its children go.
    void destroy();

    [[nodiscard]] bool isDeleted() const { return m_lifetime.hasEnded(); }

    /// For `SG_WeakNode`.
    [[nodiscard]] const SG_Lifetime& getLifetime() const { return m_lifetime; }

    /// Calls `visit(SG_Node&)` for each node in the fields, in order; it must not change them.
    template <typename Visit>
    void forEachChild(Visit&& visit) const
    {
        for (const auto& field : m_fields)
            for (SG_Node* child : SG_getHeldNodes(field.get()))
                if (child)
                    visit(*child);
    }

protected:
    virtual ~SG_Node();

    /// Makes a field that lies outside the slots count as part of this node.
    void contain(SG_Field& field) { field.m_container = this; }

    /// Gives `copy`, which has no fields yet, a deep copy of each field with its scope.
    void copyFieldsTo(SG_Node& copy, SG_NodeCopies& copies) const;

private:
    template <typename, SG_Hold>
    friend class SG_Ref;
    friend class SG_DeferredFree;
    friend class SG_Field;
    friend class SG_MFNode;
    friend class SG_SFNode;

    using LevelCache = std::unordered_map<const SG_Node*, int>;

    /// The copy that `clone` gives a DEF name.
    [[nodiscard]] virtual SG_NodeRef makeCopy(SG_NodeCopies& copies) const;

    /// Lets go of what a subclass holds; the last step of `destroy`.
    virtual void releaseContents() {}

    void retain(SG_Hold hold) { ++(hold == SG_Hold::kLife ? m_handles : m_pins); }
    void release(SG_Hold hold);
    [[nodiscard]] bool isReferenced() const { return m_handles > 0 || m_pins > 0; }

    /// Whether a field of `container`, which may be null, may hold this node; logs why not.
    [[nodiscard]] bool mayLieBelow(const SG_Node* container);
    void addOwner(SG_Field& field, SG_Scene* scene);

    /// The handle keeps the node until the field has notified.
    [[nodiscard]] SG_NodeRef removeOwner(const SG_Field& field);

    [[nodiscard]] bool adopt(SG_Field& field, int index);

    /// Start loading the node's own memory, or the array of its slots, into the cache.
    void fetch() const;
    void fetchSlots() const { __builtin_prefetch(m_fields.data()); }

    void raiseHeight(int height);
    int measureHeight(LevelCache& cache);
    [[nodiscard]] int countLevelsAbove(const SG_Node& forbidden, LevelCache& cache) const;

    // Most nodes have no DEF name, and those of one type share their type's name.
    SG_OwnedOrLent<std::string> m_typeName;
    std::unique_ptr<std::string> m_defName;
    SG_FieldSlots m_fields; // SG_NodeMemory is charged SG_NodeMemory::estimate for as many.
    SG_OwnerList m_owners;
    SG_Observerlist m_observers;
    SG_Observerlist m_fieldWatchers;
    SG_Weak<SG_Scene> m_scene;
    SG_Lifetime m_lifetime;
    void* m_presenter = nullptr;
    SG_Node* m_nextToFree = nullptr;
    int m_nodeId = kNoId;
    int m_handles = 0;
    int m_pins = 0;
    int m_sourceLine = 0;
    uint16_t m_height = 1;  // Above that of every child; may overstate after removals. No path is that long.
    uint16_t m_blockOffset; // From the start of the node's block, or 0 in its own allocation.
    bool m_awaitsFree = false;
};
