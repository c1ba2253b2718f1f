#pragma once

#include <cstdint>
#include <optional>

class DL_Channel;

/// A source of media time.
class ML_Clock {
public:
    /// Seconds of media time at a time of OS_getMilliseconds.
    [[nodiscard]] virtual double getTime(uint64_t milliseconds) const = 0;

protected:
    ~ML_Clock() = default;
};

/// The media time at which the host steps the root of a tree of media objects, while it gives one itself or
/// through its clock; none while the root counts wall-clock time. The sessions of the tree share it.
using ML_HostPace = std::optional<double>;

/// The media time of a delivery channel, which for a network stream follows the sender. It never falls below
/// its start time, and stands while stopped where it was at the last step before the stop.
class ML_ChannelClock final : public ML_Clock {
public:
    explicit ML_ChannelClock(DL_Channel& channel) : m_channel(channel) {}

    [[nodiscard]] double getTime(uint64_t milliseconds) const override;
    [[nodiscard]] bool isRunning() const { return m_running; }

    void start(double time)
    {
        m_startTime = time;
        m_running = true;
    }
    void stop(uint64_t lastStep)
    {
        if (m_running)
            m_startTime = getTime(lastStep);
        m_running = false;
    }

private:
    DL_Channel& m_channel;
    double m_startTime = -1.0;
    bool m_running = false;
};
