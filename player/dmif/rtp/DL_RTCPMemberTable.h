#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

/// The participants of one RTP session (RFC 3550, 6.3): this receiver, at most one sender, and whoever else
/// was heard. Times are ticks of the session's clock.
class DL_RTCPMemberTable {
public:
    /// Anybody can claim any number of SSRCs. Only the sender is admitted beyond this many.
    static constexpr size_t kMaxMembers = 1024;

    void addLocal(uint32_t ssrc);
    [[nodiscard]] std::optional<uint32_t> getLocal() const { return m_local; }

    /// Makes `ssrc` the sender, in the place of the present one.
    void setSender(uint32_t ssrc, uint32_t now);
    [[nodiscard]] std::optional<uint32_t> getSender() const { return m_sender; }

    /// Adds the member when it is new; false when there is no room for it.
    bool markHeard(uint32_t ssrc, uint32_t now);
    void markLeaving(uint32_t ssrc);

    /// Makes members leave, and then removes them, after some report intervals of silence.
    void expire(uint32_t now, double intervalTicks);

    [[nodiscard]] size_t size() const { return m_members.size(); }

private:
    struct Member {
        uint32_t ssrc = 0;
        uint32_t lastHeard = 0;
        bool leaving = false;
    };

    bool markHeard(uint32_t ssrc, uint32_t now, bool mayAdd);

    std::vector<Member> m_members;
    std::optional<uint32_t> m_local;
    std::optional<uint32_t> m_sender;
};
