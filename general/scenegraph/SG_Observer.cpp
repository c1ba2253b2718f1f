#include "general/scenegraph/SG_Observer.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Permanent.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// GCC cannot see that a walk leaves its thread's chain before it goes.
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

namespace {

constexpr size_t kCacheLine = 64;

void fetchStart(const void* object)
{
    const auto* bytes = static_cast<const char*>(object);
    __builtin_prefetch(bytes);
    __builtin_prefetch(bytes + kCacheLine);
}

/// Hands out blocks of one size from large runs of them. A scene has a few dozen observations for each node,
/// and one heap block for each would cost a third more than the cell itself. Blocks go back into the pool,
/// not to the heap: the next scene takes them. Any thread may free a block, since fields may go anywhere.
template <size_t Size>
class BlockPool {
public:
    [[nodiscard]] void* allocate()
    {
        const std::lock_guard lock(m_mutex);
        if (!m_free)
            grow();
        Free* block = m_free;
        m_free = block->next;
        return block;
    }

    void free(void* memory)
    {
        const std::lock_guard lock(m_mutex);
        m_free = new (memory) Free{m_free};
    }

private:
    struct Free {
        Free* next;
    };
    static_assert(Size >= sizeof(Free) && Size % alignof(void*) == 0);
    // A run stays below the size from which the C library maps memory of its own, so that it comes from
    // and counts with the heap.
    static constexpr size_t kBlocksInRun = 1024;

    void grow()
    {
        auto& run = m_runs.emplace_back(std::make_unique<std::byte[]>(Size * kBlocksInRun));
        for (size_t index = kBlocksInRun; index-- > 0;)
            m_free = new (run.get() + index * Size) Free{m_free};
    }

    std::mutex m_mutex;
    Free* m_free = nullptr;
    std::vector<std::unique_ptr<std::byte[]>> m_runs;
};

} // namespace

/// One observer in one list. It is linked into two chains, the list's and the observer's, so that
/// either can take it out of both at once.
struct SG_Observer::Cell {
    struct Link {
        Cell* next = nullptr;
        Cell** pointerToThis = nullptr;
    };

    SG_Observer& observer;
    SG_Observerlist& list;
    Link inList = {};
    Link inObserver = {};

#ifndef LUMISTO_SANITIZED // where each cell stays a heap block of its own, so that misuse is caught
    [[nodiscard]] static void* operator new(size_t size)
    {
        OS_ASSERT_TEXT(size == sizeof(Cell), "cells are of one size");
        return pool().allocate();
    }

    static void operator delete(void* memory)
    {
        pool().free(memory);
    }
#endif

    static BlockPool<sizeof(Link) * 3>& pool()
    {
        static_assert(sizeof(Cell) == 3 * sizeof(Link));
        static OS_Permanent<BlockPool<sizeof(Link) * 3>> cells;
        return *cells;
    }

    void link(Link Cell::*chain, Cell*& head)
    {
        this->*chain = {head, &head};
        if (head)
            (head->*chain).pointerToThis = &(this->*chain).next;
        head = this;
    }

    void unlink(Link Cell::*chain)
    {
        const auto [next, pointerToThis] = this->*chain;
        *pointerToThis = next;
        if (next)
            (next->*chain).pointerToThis = pointerToThis;
    }
};

/// A pass over a list. The list moves it along when it erases the cell whose turn comes next, or the one
/// whose turn it is, so that the walk reads a cell's successor only once that observer has been told.
///
/// The walks of a thread are chained innermost first. A list is changed only under its scene's mutex, so
/// whatever erases a cell while a walk is under way runs on that walk's thread.
class SG_Observerlist::Walk {
public:
    explicit Walk(SG_Observerlist& list)
        : m_list(&list), m_outer(std::exchange(g_innermost, this)), m_cell(list.m_cells)
    {}

    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    ~Walk() { g_innermost = m_outer; }

    /// The observer whose turn it is now; null at the end, which is also where a walk is once its list has
    /// been destroyed. The list's newest observer lies beside its head, so a list of one is walked without
    /// a look at the cell before the observer is told.
    SG_Observer* advance()
    {
        if (m_taken && m_cell)
            m_cell = m_cell->inList.next;
        m_taken = true;
        ++m_turns;
        if (!m_cell)
            return nullptr;
        return m_cell == m_list->m_cells ? m_list->m_newest : &m_cell->observer;
    }

    /// The cell of the observer that advance() gave.
    [[nodiscard]] Cell& getCell() const { return *m_cell; }

    /// Starts loading the cells and observers of the next turns. A field of a scene with many routes has
    /// thousands of observers that lie all over the heap; each turn runs long enough to hide the wait for
    /// the ones after it. Call it before the turn of the observer that advance() gave: the cells that it
    /// reads were fetched by the calls before, from the second turn on, and it keeps nothing.
    void fetchAhead() const
    {
        // Most lists have one observer: for the first turn only the cell is loaded, to be read after it.
        if (m_cell == m_list->m_cells) {
            __builtin_prefetch(m_cell);
            return;
        }
        const int steps = m_turns >= kFetchDeepFrom ? kFetchSteps : 1;
        const Cell* ahead = m_cell;
        for (int depth = steps; depth > 0; --depth) {
            if (!(ahead = ahead->inList.next))
                return;
            ahead->observer.fetch(depth);
        }
        if (!(ahead = ahead->inList.next))
            return;
        __builtin_prefetch(ahead->inList.next);
        fetchStart(&ahead->observer);
    }

    /// Moves the walks of `list` off `cell`, which is about to go.
    static void skip(const SG_Observerlist& list, const Cell& cell)
    {
        for (Walk* walk = g_innermost; walk; walk = walk->m_outer) {
            if (walk->m_list == &list && walk->m_cell == &cell) {
                walk->m_cell = cell.inList.next;
                walk->m_taken = false;
            }
        }
    }

    /// Ends the walks of a list that is being destroyed.
    static void end(const SG_Observerlist& list)
    {
        for (Walk* walk = g_innermost; walk; walk = walk->m_outer) {
            if (walk->m_list == &list) {
                walk->m_cell = nullptr;
                walk->m_taken = false;
            }
        }
    }

private:
    /// The observers of a field that routes fan out to thousands of nodes lie all over the heap, and so do
    /// the objects that each of them notifies in turn: a route, its destination, that field's observer,
    /// the route that this one feeds, and so on. Seven steps reach a Transform2D that an interpolator
    /// moves, from the route to the interpolator. Shorter lists stay in the cache from frame to frame,
    /// where the calls would only cost their instructions, and look one step ahead: a walk looks further
    /// once it has passed that many observers, so that a list need not count its own.
    static constexpr int kFetchSteps = 7;
    static constexpr size_t kFetchDeepFrom = 256;

    static inline thread_local Walk* g_innermost = nullptr;

    const SG_Observerlist* m_list;
    Walk* m_outer;
    Cell* m_cell;         // The cell whose turn it is, or comes next.
    size_t m_turns = 0;   // The observers that the walk has given so far.
    bool m_taken = false; // Whether m_cell's observer has had its turn.
};

SG_Observer::~SG_Observer()
{
    stopObserving();
}

void SG_Observer::nodeDeleted(SG_Node*) {}

void SG_Observer::stopObserving()
{
    while (m_cells)
        m_cells->list.erase(*m_cells);
}

SG_Observerlist::~SG_Observerlist()
{
    clear();
    Walk::end(*this);
}

void SG_Observerlist::add(SG_Observer& observer)
{
    Cell* cell = new Cell{observer, *this};
    cell->link(&Cell::inList, m_cells);
    cell->link(&Cell::inObserver, observer.m_cells);
    m_newest = &observer;
}

void SG_Observerlist::erase(Cell& cell)
{
    Walk::skip(*this, cell);
    const bool isNewest = &cell == m_cells;
    cell.unlink(&Cell::inList);
    cell.unlink(&Cell::inObserver);
    delete &cell;
    if (isNewest)
        m_newest = m_cells ? &m_cells->observer : nullptr;
}

bool SG_Observerlist::remove(SG_Observer& observer)
{
    // The cell is in both chains, and either may be very long: search them in step.
    Cell* ours = m_cells;
    Cell* theirs = observer.m_cells;
    for (; ours && theirs; ours = ours->inList.next, theirs = theirs->inObserver.next) {
        if (Cell* found = &ours->observer == &observer ? ours : &theirs->list == this ? theirs : nullptr) {
            erase(*found);
            return true;
        }
    }
    return false;
}

bool SG_Observerlist::setInvalid(SG_Observer& observer)
{
    if (remove(observer))
        return true;
    OS_LOG_ERROR("SG_Observerlist",
                 "Error in SG_Observerlist::setInvalid: No observer in list. This should NEVER happen!");
    return false;
}

void SG_Observerlist::clear()
{
    while (m_cells)
        erase(*m_cells);
}

void SG_Observerlist::notifyUpdate(SG_Field* field)
{
    Walk walk(*this);
    while (SG_Observer* observer = walk.advance()) {
        walk.fetchAhead();
        observer->update(field);
    }
}

void SG_Observerlist::notifyWatchers(SG_Field* field)
{
    Walk walk(*this);
    while (SG_Observer* observer = walk.advance()) {
        walk.fetchAhead();
        if (observer->watches(*field))
            observer->update(field);
    }
}

void SG_Observerlist::fetch(int depth) const
{
    if (!m_newest)
        return;
    if (depth > 1) {
        m_newest->fetch(depth - 1);
        return;
    }
    __builtin_prefetch(m_cells);
    fetchStart(m_newest);
}

void SG_Observerlist::notifyDeleted(SG_Node* node)
{
    Walk walk(*this);
    while (SG_Observer* observer = walk.advance()) {
        erase(walk.getCell());
        observer->nodeDeleted(node);
    }
}
