#pragma once

/// When the device hears what it is given, learnt from the times at which it asks for it.
///
/// Each request for a buffer is taken as the moment the buffer's first frame is heard. A loop smooths the
/// scheduling jitter of these moments, and the frames asked for since the device started, over the time
/// between the first request and the last, give its own rate,
/// which may differ from the system clock's by far more than a real device's does (SDL's disk driver takes
/// a buffer at a pace that it is told). Times are seconds of the system clock. Owned by the renderer; it
/// changes only under SDL's audio lock.
class RE_SDLDeviceClock {
public:
    /// A request for a buffer of `frames` frames at `now`.
    void tick(double now, int frames);

    [[nodiscard]] bool isRunning() const { return m_running; }
    /// When the first frame of the buffer asked for last is heard.
    [[nodiscard]] double current() const { return m_current; }
    /// When the first frame of the next buffer will be.
    [[nodiscard]] double next() const { return m_current + m_frames / framesPerSecond(); }
    /// Frames heard in a second: the nominal rate until the device has run for a while.
    [[nodiscard]] double framesPerSecond() const;
    /// Whether framesPerSecond() has been measured rather than taken as the nominal rate.
    [[nodiscard]] bool isMeasured() const;

private:
    void restart(double now, int frames);

    bool m_running = false;
    int m_frames = 1;
    double m_current = 0;
    double m_start = 0;
    double m_lastRequest = 0;
    double m_framesSinceStart = 0; ///< Up to the buffer asked for last.
};
