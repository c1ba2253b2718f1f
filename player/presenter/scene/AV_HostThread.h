#pragma once

#include <functional>
#include <thread>
#include <utility>
#include <vector>

/// Work for the thread that draws the frames. An MPEG-J application reaches scene objects from threads of its
/// own, and what is bound to a thread, as a script is, has to wait. Used under the scene graph's mutex.
class AV_HostThread {
public:
    [[nodiscard]] bool isCurrent() const { return std::this_thread::get_id() == m_id; }

    void post(std::function<void()> work) { m_posted.push_back(std::move(work)); }

    /// Takes the calling thread for the host's, and does what has been posted.
    void runPosted()
    {
        m_id = std::this_thread::get_id();
        for (const auto& work : std::exchange(m_posted, {}))
            work();
    }

private:
    std::thread::id m_id = std::this_thread::get_id();
    std::vector<std::function<void()>> m_posted;
};
