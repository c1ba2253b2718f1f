/*
 * Tracks members by the time they were last heard. Hearing a member refreshes it, while expire
 * first marks silent ones as leaving and later removes them. The local member is exempt from
 * expiry, and a sender that is removed is also forgotten as the sender.
 */
#include "player/dmif/rtp/DL_RTCPMemberTable.h"

#include <algorithm>

namespace {

// Report intervals of silence.
constexpr int kIntervalsUntilLeaving = 5;
constexpr int kIntervalsUntilRemoval = 7;
// With intervals of 500 ticks, a member is leaving after more than 2500 ticks of silence and
// removable after 3500, or 4000 for the sender.
constexpr int kIntervalsUntilSenderRemoval = 8;

} // namespace

void DL_RTCPMemberTable::addLocal(uint32_t ssrc)
{
    markHeard(ssrc, 0, true);
    m_local = ssrc;
}

void DL_RTCPMemberTable::setSender(uint32_t ssrc, uint32_t now)
{
    // The replaced sender loses its entry, unless it is the local member, which must stay.
    if (m_sender != ssrc && m_sender != m_local)
        std::erase_if(m_members, [this](const Member& member) { return member.ssrc == m_sender; });
    markHeard(ssrc, now, true);
    m_sender = ssrc;
}

bool DL_RTCPMemberTable::markHeard(uint32_t ssrc, uint32_t now)
{
    return markHeard(ssrc, now, m_members.size() < kMaxMembers);
}

bool DL_RTCPMemberTable::markHeard(uint32_t ssrc, uint32_t now, bool mayAdd)
{
    // Overwriting the whole entry also clears `leaving`, so a member that is heard again is back.
    const Member heard{.ssrc = ssrc, .lastHeard = now};
    if (const auto member = std::ranges::find(m_members, ssrc, &Member::ssrc); member != m_members.end())
        *member = heard;
    else if (mayAdd)
        m_members.push_back(heard);
    else
        return false;
    return true;
}

void DL_RTCPMemberTable::markLeaving(uint32_t ssrc)
{
    if (const auto member = std::ranges::find(m_members, ssrc, &Member::ssrc); member != m_members.end())
        member->leaving = true;
}

void DL_RTCPMemberTable::expire(uint32_t now, double intervalTicks)
{
    const auto isSilentFor = [&](const Member& member, int intervals) {
        // As a signed difference, which holds across the wrap of the session's clock.
        return member.ssrc != m_local
               && static_cast<int32_t>(now - member.lastHeard) > intervalTicks * intervals;
    };
    // Removal comes before marking, so a member first found silent in this call survives until a
    // later one.
    std::erase_if(m_members, [&](const Member& member) {
        const bool isSender = member.ssrc == m_sender;
        return member.leaving
               && isSilentFor(member, isSender ? kIntervalsUntilSenderRemoval : kIntervalsUntilRemoval);
    });
    if (m_sender && std::ranges::find(m_members, *m_sender, &Member::ssrc) == m_members.end())
        m_sender.reset();

    for (Member& member : m_members) {
        if (isSilentFor(member, kIntervalsUntilLeaving))
            member.leaving = true;
    }
}
