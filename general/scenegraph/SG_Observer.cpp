#include "general/scenegraph/SG_Observer.h"

#include "general/os/OS_Debug.h"

#include <utility>

// GCC cannot see that a walk leaves its list before either of them goes.
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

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

/// A pass over a list, which the list moves along when it erases the cell that comes next.
class SG_Observerlist::Walk {
public:
    explicit Walk(SG_Observerlist& list) : m_list(&list), m_outer(list.m_walks), m_next(list.m_cells)
    {
        list.m_walks = this;
    }

    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    ~Walk()
    {
        if (m_list)
            m_list->m_walks = m_outer;
    }

    /// Null at the end, which is also where a walk is once its list has been destroyed.
    Cell* advance() { return m_next ? std::exchange(m_next, m_next->inList.next) : nullptr; }

private:
    friend class SG_Observerlist;

    SG_Observerlist* m_list;
    Walk* m_outer;
    Cell* m_next;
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
    for (Walk* walk = m_walks; walk; walk = walk->m_outer)
        walk->m_list = nullptr;
}

void SG_Observerlist::add(SG_Observer& observer)
{
    Cell* cell = new Cell{observer, *this};
    cell->link(&Cell::inList, m_cells);
    cell->link(&Cell::inObserver, observer.m_cells);
}

void SG_Observerlist::erase(Cell& cell)
{
    for (Walk* walk = m_walks; walk; walk = walk->m_outer)
        if (walk->m_next == &cell)
            walk->advance();
    cell.unlink(&Cell::inList);
    cell.unlink(&Cell::inObserver);
    delete &cell;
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
    while (Cell* cell = walk.advance())
        cell->observer.update(field);
}

void SG_Observerlist::notifyDeleted(SG_Node* node)
{
    Walk walk(*this);
    while (Cell* cell = walk.advance()) {
        SG_Observer& observer = cell->observer;
        erase(*cell);
        observer.nodeDeleted(node);
    }
}
