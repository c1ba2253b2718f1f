#pragma once

#include "general/os/OS_Condition.h"
#include "general/os/OS_Thread.h"
#include "platform/display/PL_TextWindow.h"
#include "player/media/overlay/ML_OverlayLine.h"
#include "player/media/overlay/ML_StreamReport.h"

#include <map>
#include <memory>

/// The statistics overlay: a window with a line for each stream in a tree of media objects. docs/overlay.md
/// explains its keys and columns.
///
/// Owned by the media object on which it reports, and used on the host's thread. A thread of its own does
/// nothing but answer the window's update events. Without a window it draws nothing.
class ML_MediaObjectDebugger {
public:
    explicit ML_MediaObjectDebugger(ML_MediaObject& media);
    ML_MediaObjectDebugger(const ML_MediaObjectDebugger&) = delete;
    ML_MediaObjectDebugger& operator=(const ML_MediaObjectDebugger&) = delete;
    ~ML_MediaObjectDebugger() { close(); }

    /// Ends the thread and takes the window away.
    void close();

    /// Redraws at most twice a second. `now` is a time of OS_getMilliseconds.
    void update(uint64_t now);

private:
    using CountsByStream = std::map<const ML_MediaStream*, ML_StreamReport::Counts>;

    void threadLoop();
    void windowProc(const PL_Message& message);
    void handleKey(int key);
    void scrollBy(int characters, int lines);

    void listProperties();
    void listStreams(const ML_MediaObject& media, CountsByStream& before, uint64_t now);
    void emit(std::string_view text);
    void drawLine(std::string_view text, int row);

    ML_MediaObject& m_media;
    std::unique_ptr<PL_TextWindow> m_window;
    OS_Condition m_quit;
    std::unique_ptr<OS_Thread> m_thread;

    uint64_t m_lastRedraw = 0;
    CountsByStream m_counts; ///< As of the last redraw that listed the streams.
    ML_OverlayLine m_line;
    int m_lineNumber = 0;
    int m_horizontalScroll = 0; ///< Characters cut from the left of each line.
    int m_verticalScroll = 0;   ///< Lines skipped below the header.
};
