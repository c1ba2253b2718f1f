/*
 * Draws the overlay in a window of its own and reacts to its keys and wheel. A redraw in update
 * clears the window, then walks either the root's properties or the tree of media objects, and
 * each line passes through emit, which applies the scroll offsets. The counts that one listing
 * leaves in m_counts are the baseline for the rates of the next. Window messages change the mode
 * or the scroll and then force a redraw through that same update.
 */
#include "player/media/overlay/ML_MediaObjectDebugger.h"

#include "general/os/OS_Debug.h"
#include "general/os/OS_Version.h"
#include "general/scenegraph/SG_Scene.h"
#include "general/util/UT_Properties.h"
#include "general/util/UT_Text.h"
#include "player/dmif/DL_Channel.h"
#include "player/media/ML_MediaObject.h"
#include "player/media/ML_MediaStream.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr int64_t kRedrawMilliseconds = 500;
constexpr float kPollSeconds = 0.05f;

constexpr PL_Rect kBounds{380, 50, 1480, 250};
constexpr PL_TextWindow::Font kFixedFont{.number = 4, .size = 9};
constexpr int kLeftMargin = 3;
constexpr int kLineHeight = 11;
constexpr int kHeaderHeight = 10;
constexpr int kCharactersPerKey = 4;
constexpr int kLinesPerNotch = 3;

/// Numbered like the keys that choose them. Under any other digit each stream has an empty line.
enum class Mode { kTraffic = 1, kInfo = 2, kProperties = 3, kBlank = 4 };

// Shared, so that the next overlay opens as the last one was left.
std::atomic<Mode> g_mode = Mode::kTraffic;
std::atomic<bool> g_hideIdle = false;

std::string_view headerOf(Mode mode)
{
    switch (mode) {
    case Mode::kTraffic: return ML_StreamReport::kTrafficHeader;
    case Mode::kInfo: return ML_StreamReport::kInfoHeader;
    default: return {};
    }
}

} // namespace

// The procedure is set before the thread starts, so the loop finds m_window in place. Without a
// window no thread is made.
ML_MediaObjectDebugger::ML_MediaObjectDebugger(ML_MediaObject& media)
    : m_media(media),
      m_window(PL_TextWindow::create(
          UT_format("media.debugger - %s [%s]", "Lumisto/" OS_VERSION_TEXT, "Release"), kBounds))
{
    if (!m_window)
        return;
    m_window->setProcedure([this](const PL_Message& message) { windowProc(message); });
    m_thread = OS_threadCreate([this] { threadLoop(); });
}

// The thread uses m_window until it ends, so it must be joined before the window is destroyed.
// Later calls of update then stop at their window test.
void ML_MediaObjectDebugger::close()
{
    OS_conditionSignal(m_quit);
    OS_threadJoin(m_thread);
    m_window.reset();
}

/// Nothing is repainted here, since the next redraw is at most half a second away.
void ML_MediaObjectDebugger::threadLoop()
{
    do {
        if (m_window->hasUpdateEvent())
            m_window->validate();
    } while (OS_conditionTimedWait(m_quit, kPollSeconds) == OS_WaitResult::kTimedOut);
}

void ML_MediaObjectDebugger::windowProc(const PL_Message& message)
{
    if (message.kind == PL_Message::Kind::kKeyDown)
        handleKey(message.value);
    else if (message.kind == PL_Message::Kind::kWheel)
        scrollBy(0, -kLinesPerNotch * message.value / PL_Message::kWheelNotch);
    // Forces a redraw. With the last one at 90000, m_lastRedraw becomes 0 and update(90000) finds
    // 90000 milliseconds gone by; it then stores 90000 again, so the timed redraws keep their
    // pace. Before the first redraw this is update(0), which returns at once.
    update(std::exchange(m_lastRedraw, 0));
}

void ML_MediaObjectDebugger::handleKey(int key)
{
    const int page = (m_window->getClientHeight() - kHeaderHeight) / kLineHeight;
    switch (key) {
    // Even modes go to traffic and odd ones to info, so the key swaps 1 and 2, and from 3 it leads
    // to info.
    case ' ': g_mode = static_cast<int>(g_mode.load()) % 2 == 0 ? Mode::kTraffic : Mode::kInfo; break;
    case PL_Message::kKeypad1: g_hideIdle = !g_hideIdle; break;
    case PL_Message::kUp: scrollBy(0, -1); break;
    case PL_Message::kDown: scrollBy(0, 1); break;
    case PL_Message::kPageUp: scrollBy(0, -page); break;
    case PL_Message::kPageDown: scrollBy(0, page); break;
    case PL_Message::kLeft: scrollBy(-kCharactersPerKey, 0); break;
    case PL_Message::kRight: scrollBy(kCharactersPerKey, 0); break;
    default:
        if (key >= '0' && key <= '9')
            g_mode = static_cast<Mode>(key - '0');
    }
}

void ML_MediaObjectDebugger::scrollBy(int characters, int lines)
{
    // Only the low end is limited. Scrolling far enough down leaves just the header.
    m_horizontalScroll = std::max(m_horizontalScroll + characters, 0);
    m_verticalScroll = std::max(m_verticalScroll + lines, 0);
}

void ML_MediaObjectDebugger::update(uint64_t now)
{
    // The 500 milliseconds also keep the elapsed time, by which the reports divide, from being 0.
    if (!m_window || static_cast<int64_t>(now - m_lastRedraw) < kRedrawMilliseconds)
        return;
    m_window->setFont(kFixedFont);
    m_window->erase();
    m_window->validate();

    const SG_SceneLock lock(m_media.get<kPropertyScene>().value_or(nullptr));
    m_lineNumber = 0;
    emit(headerOf(g_mode));
    // Only a root lists properties. Any other object falls through to the streams, which then have
    // empty lines.
    if (g_mode == Mode::kProperties && m_media.isRoot()) {
        listProperties();
    } else {
        CountsByStream before = std::exchange(m_counts, {}); // Forgets the streams that have gone.
        listStreams(m_media, before, now);
    }
    m_lastRedraw = now;
}

void ML_MediaObjectDebugger::listProperties()
{
    const UT_Properties* properties = m_media.getProperties();
    if (!properties)
        return;
    for (size_t index = 0; const auto entry = properties->getEntry(index); ++index) {
        m_line.clear();
        m_line.append("%.*s=%.*s", OS_VIEW_ARGS(entry->key), OS_VIEW_ARGS(entry->value));
        emit(m_line.getText());
    }
}

void ML_MediaObjectDebugger::listStreams(const ML_MediaObject& media, CountsByStream& before, uint64_t now)
{
    const Mode mode = g_mode;
    for (const ML_MediaStream* stream : media.getStreams()) {
        if (!stream->getChannel().isAttached())
            continue;
        // A stream not seen at the last listing gets zero counts from the map, so its whole total
        // counts as growth.
        const ML_StreamReport report(media, *stream, before[stream],
                                     static_cast<int64_t>(now - m_lastRedraw));
        // Stored before the mode and idle tests, so that a stream without a line still has a fresh
        // baseline when it is shown again.
        m_counts[stream] = report.getCounts();
        if (mode == Mode::kBlank || (g_hideIdle && report.isIdle()))
            continue;
        m_line.clear();
        if (mode == Mode::kTraffic)
            report.writeTraffic(m_line, now);
        else if (mode == Mode::kInfo)
            report.writeInfo(m_line);
        emit(m_line.getText());
    }
    for (const ML_MediaObject* child : media.getChildren())
        listStreams(*child, before, now);
}

/// The header, line 0, does not scroll away.
void ML_MediaObjectDebugger::emit(std::string_view text)
{
    const int number = m_lineNumber++;
    const auto cut = static_cast<size_t>(m_horizontalScroll);
    if (cut <= text.size() && (number == 0 || number > m_verticalScroll))
        drawLine(text.substr(cut), number == 0 ? 0 : number - m_verticalScroll);
}

void ML_MediaObjectDebugger::drawLine(std::string_view text, int row)
{
    m_window->drawText({kLeftMargin, kLineHeight * (row + 1)}, text);
}
