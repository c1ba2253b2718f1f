/*
 * Links frames into an owning chain and takes it apart again.
 */
#include "general/scenegraph/commands/SG_Frame.h"

SG_Frame::SG_Frame(double time, Kind kind) : m_time(time), m_kind(kind) {}

SG_Frame::~SG_Frame()
{
    deleteFollowingFrames();
}

void SG_Frame::append(std::unique_ptr<SG_Frame> frame)
{
    SG_Frame* last = m_lastKnown ? m_lastKnown.get() : this;
    while (last->m_next)
        last = last->getNext();
    last->m_next = std::move(frame);
    m_lastKnown = last->getNext();
}

void SG_Frame::deleteFollowingFrames()
{
    // Deletes one frame at a time, so a long chain doesn't recurse through the destructors.
    while (m_next)
        m_next = std::move(m_next->m_next);
}
