#pragma once

#include "general/scenegraph/SG_Observer.h"
#include "general/scenegraph/SG_Ref.h"
#include "general/scenegraph/SG_Weak.h"
#include "general/scenegraph/fields/SG_Type.h"

#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

class SG_Scene;
class SG_Visitor;

/// The copy made so far of each node of a subtree, so that a node used twice is copied once.
using SG_NodeCopies = std::unordered_map<const SG_Node*, SG_NodeRef>;

/// A named, typed value with observers. Owned by its node, or by whoever made it.
///
/// Every setter stores the whole value and then calls `changed` once, also when the value is the
/// same as before. Fields have no lock: callers hold the scene's mutex.
class SG_Field {
public:
    /// A field of that type or kind with its class's initial value; null for a type without a class.
    [[nodiscard]] static std::unique_ptr<SG_Field> makeField(SG_Type type, std::string_view name = {});

    /// No node has more fields than this.
    static constexpr int kMaxIndex = 0xfffe;

    SG_Field& operator=(const SG_Field&) = delete;
    virtual ~SG_Field();

    /// A field lies in the open `SG_FieldBlock` of its thread if there is room, and in its own allocation
    /// otherwise. Either way `delete` gives back what it took.
    [[nodiscard]] static void* operator new(size_t size);
    static void operator delete(SG_Field* field, std::destroying_delete_t);
    /// Only for a constructor that throws.
    static void operator delete(void* memory);

    /// Empty for the element fields of lists and for a scene's root field.
    [[nodiscard]] const std::string& getName() const;
    void setName(std::string_view name);

    /// Lets clones borrow this field's names, which the handle keeps, rather than share them: sharing takes
    /// a locked count for each clone made and freed. For fields that outlive all their clones.
    [[nodiscard]] std::shared_ptr<const void> lendNames();

    /// A second name that `SG_Node::getFieldByName` accepts; empty when there is none.
    [[nodiscard]] const std::string& getAlias() const;

    /// The type with the string kinds folded; all type tests compare this.
    [[nodiscard]] SG_Type getType() const { return SG_baseType(getKind()); }
    /// The type as declared, for example `kMFURL`.
    [[nodiscard]] SG_Type getKind() const { return SG_Type{m_kind}; }
    [[nodiscard]] const char* getTypeName() const { return SG_getTypeName(getKind()); }
    [[nodiscard]] bool isSingleValue() const { return !SG_isListType(getKind()); }

    [[nodiscard]] SG_Scope getScope() const { return m_scope; }
    [[nodiscard]] const char* getScopeName() const { return SG_getScopeName(m_scope); }
    void setScope(SG_Scope scope);

    /// The position in the node, or -1.
    [[nodiscard]] int getIndex() const { return m_index == kNoIndex ? -1 : m_index; }
    /// An index outside 0 to `kMaxIndex` leaves none.
    void setIndex(int index)
    {
        m_index = index >= 0 && index <= kMaxIndex ? static_cast<uint16_t>(index) : kNoIndex;
    }

    /// The node that this field is part of, or null.
    [[nodiscard]] SG_Node* getContainer() const { return m_container; }

    /// Whether the field still holds what its node type declares; any change clears the mark.
    [[nodiscard]] bool isDefault() const { return m_isDefault; }
    void setIsDefault(bool isDefault) { m_isDefault = isDefault; }

    /// Tells the observers, newest first, without allocating. Call it after writing a value in place.
    void changed()
    {
        m_isDefault = false;
        if (!m_observers.isEmpty() || m_container)
            notifyObservers();
    }

    /// Starts loading what notifying the observers reads `depth` steps on; see SG_Observer::fetch.
    void fetchObservers(int depth) const;

    /// The observers are dropped when the field's node is deleted; both calls do nothing from then on. The
    /// node's field watchers (`SG_Node::addFieldWatcher`) are told of a change before the field's own
    /// observers.
    void addObserver(SG_Observer& observer);
    void removeObserver(SG_Observer& observer);

    /// A field of the same kind, name and value, outside any node. Node fields share their nodes.
    [[nodiscard]] virtual std::unique_ptr<SG_Field> clone() const = 0;

    /// Like `clone`, but node fields copy their nodes.
    [[nodiscard]] virtual std::unique_ptr<SG_Field> cloneDeep(SG_NodeCopies& copies) const;

    /// Takes the other field's value through the setter; false for null or another type.
    bool copyFrom(const SG_Field* other) { return other && other->getType() == getType() && assign(*other); }

    /// Calls the visitor's operation for this field's class.
    void accept(SG_Visitor& visitor);

    /// Node fields attach the nodes they hold, now and later, to the scene.
    virtual void setScene(SG_Scene* scene);

    /// Node fields let go of the node and notify.
    virtual void removeNode(SG_Node* node);

    /// For `SG_WeakField`.
    [[nodiscard]] const SG_Lifetime& getLifetime() const;

protected:
    SG_Field(SG_Type kind, std::string_view name);

    /// Takes the kind and the names only.
    SG_Field(const SG_Field& other);

private:
    friend class SG_Node;

    struct Names;

    /// The names of a field, in the room of one pointer: counted, when the field shares them with its clones,
    /// or lent by a keeper that outlives the field, which then counts nothing. The lowest bit marks a count.
    class NamesRef {
    public:
        NamesRef() = default;
        /// Counted, with one user.
        NamesRef(std::string_view name, const std::string& alias);
        /// One more user of counted names; lent names stay lent.
        NamesRef(const NamesRef& other);
        NamesRef& operator=(NamesRef&& other) noexcept;
        NamesRef& operator=(const NamesRef&) = delete;
        ~NamesRef();

        [[nodiscard]] const Names* get() const
        {
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the address with its tag bit cleared
            return reinterpret_cast<const Names*>(m_bits & ~kCounted);
        }

        /// Hands this reference's count to the keeper that it returns, and borrows from then on; null when it
        /// counts nothing.
        [[nodiscard]] std::shared_ptr<const void> lend();

    private:
        static constexpr uintptr_t kCounted = 1;

        [[nodiscard]] bool isCounted() const { return (m_bits & kCounted) != 0; }
        static void release(const Names* names);

        uintptr_t m_bits = 0;
    };

    static constexpr uint16_t kNoIndex = 0xffff;

    /// `other` has this field's type.
    virtual bool assign(const SG_Field& other) = 0;

    /// The field's node is being deleted.
    virtual void releaseValue() {}

    void notifyObservers();

    NamesRef m_names; // Shared with every clone, or lent: most fields are clones.
    SG_Observerlist m_observers;
    SG_Node* m_container = nullptr;
    uint16_t m_index = kNoIndex;
    uint16_t m_blockOffset; // From the start of the field's block, or 0 in its own allocation.
    uint8_t m_kind;         // An SG_Type, all of which fit.
    SG_Scope m_scope = SG_Scope::kField;
    bool m_isDefault = true;
};

/// Makes the fields that this thread creates while it is open lie one after the other in one allocation,
/// as far as they fit. A node's fields are read together, and freeing a scene then hands back one block
/// for each node rather than one allocation for each field. The block goes with the last of its fields,
/// which may outlive their node and leave on any thread.
class SG_FieldBlock {
public:
    /// Room for fields that take that many bytes in all, as `measure` tells.
    explicit SG_FieldBlock(size_t size);
    SG_FieldBlock(const SG_FieldBlock&) = delete;
    SG_FieldBlock& operator=(const SG_FieldBlock&) = delete;
    ~SG_FieldBlock();

    /// The room that an object of that size takes in a block.
    [[nodiscard]] static constexpr size_t roomFor(size_t size)
    {
        return (size + kAlignment - 1) / kAlignment * kAlignment;
    }

    /// The room that the fields made by `make` would take in a block.
    template <typename Make>
    [[nodiscard]] static size_t measure(Make&& make)
    {
        const SG_FieldBlock block(kMeasuringSize);
        make();
        return block.m_used - kHeaderSize;
    }

    /// While open, the fields that this thread frees give back their blocks with one count for each run of
    /// fields from one block, not one for each field: a node frees its fields together. Scopes nest.
    class Batch {
    public:
        Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        ~Batch();

    private:
        friend class SG_FieldBlock;

        void flush();

        std::byte* m_start = nullptr;
        uint32_t m_count = 0;
        Batch* m_outer;
    };

private:
    friend class SG_Field;
    friend class SG_FieldSlots;
    friend class SG_Node;

    // Nodes and fields hold pointers and numbers, nothing wider.
    static constexpr size_t kAlignment = alignof(void*);
    static constexpr size_t kHeaderSize = kAlignment; // The count of users, padded.
    static constexpr size_t kMeasuringSize = size_t{1} << 15;

    /// Null when no block is open or the field does not fit.
    [[nodiscard]] static void* take(size_t size);
    /// From the open block if it fits, else from the heap.
    [[nodiscard]] static void* allocate(size_t size);
    /// Gives back what `allocate` returned, which lies `offset` into its block, or on the heap at 0.
    static void free(void* memory, uint16_t offset);
    /// Where `field` lies in the open block, or 0 when it is not there.
    [[nodiscard]] static uint16_t offsetOf(const void* field);
    static void release(std::byte* start);
    static void release(std::byte* start, uint32_t count);

    std::byte* m_start;
    size_t m_size;
    size_t m_used = kHeaderSize;
    uint32_t m_placed = 0;
    SG_FieldBlock* m_outer;
};

/// Whether fields of that type are of class `F`.
template <typename F>
constexpr bool SG_isFieldClass(SG_Type type)
{
    if constexpr (requires { F::kType; })
        return type == F::kType;
    else
        return F::includes(type);
}

/// The field as its class `F` (or as `SG_MField` or `SG_MFFltVector`); null for null or another type.
template <typename F>
[[nodiscard]] F* SG_fieldCast(SG_Field* field)
{
    return field && SG_isFieldClass<F>(field->getType()) ? static_cast<F*>(field) : nullptr;
}

template <typename F>
[[nodiscard]] const F* SG_fieldCast(const SG_Field* field)
{
    return field && SG_isFieldClass<F>(field->getType()) ? static_cast<const F*>(field) : nullptr;
}
