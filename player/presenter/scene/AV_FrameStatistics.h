#pragma once

#include <cstdint>
#include <optional>
#include <string>

class ML_MediaObject;
class RE_GraphicRenderer;

/// Counts the scene's frames and sums them up once a second, for the panel or for the log.
class AV_FrameStatistics {
public:
    /// What a line shows besides the rates.
    struct Status {
        int mediaCount = 0;
        bool textureFiltering = false;
        bool fastMode = false;
    };

    AV_FrameStatistics();

    void restart(double time);

    /// Opaque objects did not cover the frame.
    void noteCleared() { m_cleared = true; }

    /// `drawn` says that something was repainted. Gives a text for the panel when one is due.
    [[nodiscard]] std::optional<std::string> countFrame(double time, bool drawn, RE_GraphicRenderer& graphics,
                                                        ML_MediaObject& media, const Status& status);

private:
    [[nodiscard]] int takeBitRate(ML_MediaObject& media, double elapsed);

    bool m_toLog;
    bool m_detailed;
    bool m_cleared = false;
    double m_since = 0;
    int m_frameCount = 0;
    int m_drawnCount = 0;
    uint64_t m_bytesReceived = 0;
};
