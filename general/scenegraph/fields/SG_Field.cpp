/*
 * Creates fields by type, dispatches them to visitors, tells observers of changes and manages the
 * two things that fields share: names and memory blocks. Both are counted and go with their last
 * user. A new field takes room in the thread's open block or on the heap, and its constructor
 * works out from its own address which of the two it was, so that deletion knows what to give
 * back. Open blocks and batches are stacked per thread, so they must close in the reverse order of
 * opening.
 */
#include "general/scenegraph/fields/SG_Field.h"

#include "general/os/OS_Debug.h"
#include "general/scenegraph/SG_Node.h"
#include "general/scenegraph/SG_Visitor.h"

#include <atomic>
#include <limits>

struct SG_Field::Names {
    // Mutable because references hold the names as const. Renaming a field makes a new object
    // rather than touching the one that its clones share.
    mutable std::atomic<uint32_t> users;
    std::string name;
    std::string alias;
};

namespace {

thread_local SG_FieldBlock* g_openBlock = nullptr;
thread_local SG_FieldBlock::Batch* g_openBatch = nullptr;

using BlockUsers = std::atomic<uint32_t>;
// The count has to fit into the block's header, which is as large as the alignment of a pointer.
static_assert(sizeof(BlockUsers) <= alignof(void*));

/// An open block counts as this many users, and as it closes gives back all but the fields that it placed:
/// counting each field as it was placed took a locked add, which waits for every store before it.
constexpr uint32_t kOpenBlockUsers = uint32_t{1} << 31;

BlockUsers& usersOf(std::byte* start)
{
    return *std::launder(reinterpret_cast<BlockUsers*>(start));
}

const std::string& noName()
{
    static const std::string empty;
    return empty;
}

} // namespace

std::unique_ptr<SG_Field> SG_Field::makeField(SG_Type type, std::string_view name)
{
    // The switch sees the folded type, so the two string classes are handed the unfolded `type` as
    // well; without it a `kMFURL` field would forget its kind.
    switch (SG_baseType(type)) {
    case SG_Type::kSFBool: return std::make_unique<SG_SFBool>(name);
    case SG_Type::kSFFloat: return std::make_unique<SG_SFFloat>(name);
    case SG_Type::kSFTime: return std::make_unique<SG_SFTime>(name);
    case SG_Type::kSFInt32: return std::make_unique<SG_SFInt32>(name);
    case SG_Type::kSFString: return std::make_unique<SG_SFString>(name, type);
    case SG_Type::kSFVec3f: return std::make_unique<SG_SFVec3f>(name);
    case SG_Type::kSFVec2f: return std::make_unique<SG_SFVec2f>(name);
    case SG_Type::kSFColor: return std::make_unique<SG_SFColor>(name);
    case SG_Type::kSFRotation: return std::make_unique<SG_SFRotation>(name);
    case SG_Type::kSFImage: return std::make_unique<SG_SFImage>(name);
    case SG_Type::kSFNode: return std::make_unique<SG_SFNode>(name);
    case SG_Type::kMFBool: return std::make_unique<SG_MFBool>(name);
    case SG_Type::kMFFloat: return std::make_unique<SG_MFFloat>(name);
    case SG_Type::kMFTime: return std::make_unique<SG_MFTime>(name);
    case SG_Type::kMFInt32: return std::make_unique<SG_MFInt32>(name);
    case SG_Type::kMFString: return std::make_unique<SG_MFString>(name, type);
    case SG_Type::kMFVec3f: return std::make_unique<SG_MFVec3f>(name);
    case SG_Type::kMFVec2f: return std::make_unique<SG_MFVec2f>(name);
    case SG_Type::kMFColor: return std::make_unique<SG_MFColor>(name);
    case SG_Type::kMFRotation: return std::make_unique<SG_MFRotation>(name);
    case SG_Type::kMFNode: return std::make_unique<SG_MFNode>(name);
    default: OS_LOG_ERROR(nullptr, "makeField: Can't create unknown Field Type."); return nullptr;
    }
}

void SG_Field::accept(SG_Visitor& visitor)
{
    switch (getType()) {
    case SG_Type::kSFBool: return visitor.visitSFBool(static_cast<SG_SFBool&>(*this));
    case SG_Type::kSFFloat: return visitor.visitSFFloat(static_cast<SG_SFFloat&>(*this));
    case SG_Type::kSFTime: return visitor.visitSFTime(static_cast<SG_SFTime&>(*this));
    case SG_Type::kSFInt32: return visitor.visitSFInt32(static_cast<SG_SFInt32&>(*this));
    case SG_Type::kSFString: return visitor.visitSFString(static_cast<SG_SFString&>(*this));
    case SG_Type::kSFVec3f: return visitor.visitSFVec3f(static_cast<SG_SFVec3f&>(*this));
    case SG_Type::kSFVec2f: return visitor.visitSFVec2f(static_cast<SG_SFVec2f&>(*this));
    case SG_Type::kSFColor: return visitor.visitSFColor(static_cast<SG_SFColor&>(*this));
    case SG_Type::kSFRotation: return visitor.visitSFRotation(static_cast<SG_SFRotation&>(*this));
    case SG_Type::kSFImage: return visitor.visitSFImage(static_cast<SG_SFImage&>(*this));
    case SG_Type::kSFNode: return visitor.visitSFNode(static_cast<SG_SFNode&>(*this));
    case SG_Type::kMFBool: return visitor.visitMFBool(static_cast<SG_MFBool&>(*this));
    case SG_Type::kMFFloat: return visitor.visitMFFloat(static_cast<SG_MFFloat&>(*this));
    case SG_Type::kMFTime: return visitor.visitMFTime(static_cast<SG_MFTime&>(*this));
    case SG_Type::kMFInt32: return visitor.visitMFInt32(static_cast<SG_MFInt32&>(*this));
    case SG_Type::kMFString: return visitor.visitMFString(static_cast<SG_MFString&>(*this));
    case SG_Type::kMFVec3f: return visitor.visitMFVec3f(static_cast<SG_MFVec3f&>(*this));
    case SG_Type::kMFVec2f: return visitor.visitMFVec2f(static_cast<SG_MFVec2f&>(*this));
    case SG_Type::kMFColor: return visitor.visitMFColor(static_cast<SG_MFColor&>(*this));
    case SG_Type::kMFRotation: return visitor.visitMFRotation(static_cast<SG_MFRotation&>(*this));
    case SG_Type::kMFNode: return visitor.visitMFNode(static_cast<SG_MFNode&>(*this));
    default: return;
    }
}

// The offset can be worked out here because `operator new` has already moved the block's end past
// this object. A field on the stack or the heap gets 0.
SG_Field::SG_Field(SG_Type kind, std::string_view name)
    : m_blockOffset(SG_FieldBlock::offsetOf(this)), m_kind(static_cast<uint8_t>(kind))
{
    static_assert(static_cast<uint32_t>(SG_Type::kMFScript) <= UINT8_MAX);
    if (!name.empty())
        setName(name);
}

// Container, index, scope and observers start afresh, so a clone belongs to no node and nobody
// watches it. The block offset is worked out anew, since the clone lies elsewhere than its source.
SG_Field::SG_Field(const SG_Field& other)
    : m_names(other.m_names),
      m_blockOffset(SG_FieldBlock::offsetOf(this)),
      m_kind(other.m_kind),
      m_isDefault(false)
{}

SG_Field::~SG_Field() = default;

void* SG_Field::operator new(size_t size)
{
    return SG_FieldBlock::allocate(size);
}

void SG_Field::operator delete(SG_Field* field, std::destroying_delete_t)
{
    // Read before the destructor runs, because the member is gone afterwards. A destroying delete
    // has to call the destructor itself; the virtual call reaches the derived class.
    const uint16_t offset = field->m_blockOffset;
    field->~SG_Field();
    SG_FieldBlock::free(field, offset);
}

void SG_Field::operator delete(void* memory)
{
    // The member that holds the offset may not exist after a failed construction, so the address
    // is looked up in the block, which is still open on this thread.
    SG_FieldBlock::free(memory, SG_FieldBlock::offsetOf(memory));
}

const std::string& SG_Field::getName() const
{
    const Names* names = m_names.get();
    return names ? names->name : noName();
}

void SG_Field::setName(std::string_view name)
{
    // The alias is copied into the new names before the old ones are let go. Clones made earlier
    // keep the old name.
    m_names = NamesRef(name, getAlias());
}

std::shared_ptr<const void> SG_Field::lendNames()
{
    return m_names.lend();
}

const std::string& SG_Field::getAlias() const
{
    const Names* names = m_names.get();
    return names ? names->alias : noName();
}

// The new names lie at an even address, which leaves the lowest bit free as the mark: address
// 0x1000 is kept as 0x1001.
SG_Field::NamesRef::NamesRef(std::string_view name, const std::string& alias)
    : m_bits(reinterpret_cast<uintptr_t>(new Names{{1}, std::string(name), alias}) | kCounted)
{
    static_assert(alignof(Names) >= 2);
}

SG_Field::NamesRef::NamesRef(const NamesRef& other) : m_bits(other.m_bits)
{
    // Relaxed order is enough: `other` holds a count of its own, so the names cannot go meanwhile.
    if (isCounted())
        get()->users.fetch_add(1, std::memory_order_relaxed);
}

SG_Field::NamesRef& SG_Field::NamesRef::operator=(NamesRef&& other) noexcept
{
    // The swap leaves the old names with the expiring reference, whose destructor gives them back.
    std::swap(m_bits, other.m_bits);
    return *this;
}

SG_Field::NamesRef::~NamesRef()
{
    if (isCounted())
        release(get());
}

std::shared_ptr<const void> SG_Field::NamesRef::lend()
{
    // Holds for a field without names and for a second call, as the first one has cleared the
    // mark.
    if (!isCounted())
        return nullptr;
    // The keeper takes this reference's count over; copying a lent reference counts nothing.
    m_bits &= ~kCounted;
    return std::shared_ptr<const void>(get(),
                                       [](const void* names) { release(static_cast<const Names*>(names)); });
}

void SG_Field::NamesRef::release(const Names* names)
{
    // The acquire and release order makes the thread that deletes the names see what the others
    // did before they let go.
    if (names->users.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete names;
}

void SG_Field::setScope(SG_Scope scope)
{
    if (scope <= SG_Scope::kEventOut)
        m_scope = scope;
    else
        OS_LOG_ERROR("Field", "invalid scope %d for field %s\n", static_cast<int>(scope), getName().c_str());
}

void SG_Field::notifyObservers()
{
    const bool watched = m_container && !m_container->m_fieldWatchers.isEmpty();
    if (!watched && m_observers.isEmpty())
        return;
    // Spans both notifications. The early return above spares this cost for a field that nobody
    // watches.
    const SG_DeferredFree deferred;
    if (watched)
        m_container->m_fieldWatchers.notifyWatchers(this);
    m_observers.notifyUpdate(this);
}

void SG_Field::fetchObservers(int depth) const
{
    if (m_container)
        m_container->m_fieldWatchers.fetch(depth);
    m_observers.fetch(depth);
}

void SG_Field::addObserver(SG_Observer& observer)
{
    // A field may outlive its node, whose deletion dropped the observers; none may join after
    // that.
    if (!getLifetime().hasEnded())
        m_observers.add(observer);
}

void SG_Field::removeObserver(SG_Observer& observer)
{
    // Finding no such observer is no error once the node has gone, because its deletion has
    // already emptied the list.
    if (m_observers.remove(observer) || getLifetime().hasEnded())
        return;
    if (m_observers.isEmpty()) {
        OS_LOG_ERROR("Field", "Error in SG_Field::removeObserver: no observers, this should NEVER happen!!!");
        OS_ASSERT_TEXT(false, "0");
    } else {
        OS_LOG_ERROR(
            "Field",
            "Error in SG_Fiels::removeObserver: observer not observing the field, should NEVER happen!!!");
    }
}

// Serves the fields that hold no nodes, where a shallow copy is already a full one.
std::unique_ptr<SG_Field> SG_Field::cloneDeep(SG_NodeCopies&) const
{
    return clone();
}

void SG_Field::setScene(SG_Scene*) {}

void SG_Field::removeNode(SG_Node*)
{
    OS_LOG_ERROR("Field", "error : this method should not be called\n");
}

const SG_Lifetime& SG_Field::getLifetime() const
{
    // The flag is made here and now, because all threads share it.
    static const struct Untracked : SG_Lifetime {
        Flag flag = getFlag();
    } untracked;
    // A field inside a node expires for weak references together with that node.
    return m_container ? m_container->getLifetime() : untracked;
}

// The block counts its fields and, while it is open, itself.
SG_FieldBlock::SG_FieldBlock(size_t size)
    : m_start(static_cast<std::byte*>(::operator new(kHeaderSize + std::min<size_t>(size, kMeasuringSize)))),
      m_size(kHeaderSize + std::min<size_t>(size, kMeasuringSize)),
      m_outer(std::exchange(g_openBlock, this))
{
    // The size is capped at 32768 bytes plus the header, which keeps offsets within 16 bits.
    // Fields beyond that go to the heap.
    new (m_start) BlockUsers(kOpenBlockUsers);
}

SG_FieldBlock::~SG_FieldBlock()
{
    g_openBlock = m_outer;
    // Leaves one user for each placed field that still exists. With 3 fields placed and 1 freed
    // already, the count is 2^31 - 1; taking off 2^31 - 3 leaves 2. A block without living fields
    // is freed right here.
    release(m_start, kOpenBlockUsers - m_placed);
}

SG_FieldBlock::Batch::Batch() : m_outer(std::exchange(g_openBatch, this)) {}

SG_FieldBlock::Batch::~Batch()
{
    flush();
    g_openBatch = m_outer;
}

void SG_FieldBlock::Batch::flush()
{
    // Both members are reset as they are read, so the same run is not given back twice.
    if (m_start)
        release(std::exchange(m_start, nullptr), std::exchange(m_count, 0));
}

void* SG_FieldBlock::allocate(size_t size)
{
    if (void* place = take(size))
        return place;
    return ::operator new(size);
}

void SG_FieldBlock::free(void* memory, uint16_t offset)
{
    // 0 can stand for the heap because the header takes the first bytes of a block, so no field
    // has that offset.
    if (offset)
        release(static_cast<std::byte*>(memory) - offset);
    else
        ::operator delete(memory);
}

void* SG_FieldBlock::take(size_t size)
{
    SG_FieldBlock* block = g_openBlock;
    const size_t room = roomFor(size);
    // `m_used` does not exceed `m_size`, so the difference cannot wrap. With 8-byte alignment, a
    // field of 20 bytes needs 24.
    if (!block || room > block->m_size - block->m_used)
        return nullptr;
    std::byte* place = block->m_start + block->m_used;
    block->m_used += room;
    // A plain number will do: only the thread that opened the block places fields in it.
    ++block->m_placed;
    return place;
}

uint16_t SG_FieldBlock::offsetOf(const void* field)
{
    static_assert(kHeaderSize + kMeasuringSize <= std::numeric_limits<uint16_t>::max());
    const SG_FieldBlock* block = g_openBlock;
    if (!block)
        return 0;
    const auto* place = static_cast<const std::byte*>(field);
    // The function objects give a defined order even for pointers into unrelated allocations,
    // which the built-in operators do not promise.
    const bool inside = std::less_equal<>()(block->m_start + kHeaderSize, place)
                        && std::less<>()(place, block->m_start + block->m_used);
    return inside ? static_cast<uint16_t>(place - block->m_start) : 0;
}

void SG_FieldBlock::release(std::byte* start)
{
    Batch* batch = g_openBatch;
    if (!batch)
        return release(start, 1);
    // Frees from blocks A, A, B, A become three counts: 2 for A, 1 for B, 1 for A. The counts held
    // back keep the block allocated, so `m_start` cannot come to mean a newer block at the same
    // address.
    if (batch->m_start != start) {
        batch->flush();
        batch->m_start = start;
    }
    ++batch->m_count;
}

void SG_FieldBlock::release(std::byte* start, uint32_t count)
{
    // `fetch_sub` returns the value before the subtraction, so equality means that these were the
    // last users.
    if (usersOf(start).fetch_sub(count, std::memory_order_acq_rel) == count) {
        usersOf(start).~BlockUsers();
        ::operator delete(start);
    }
}
