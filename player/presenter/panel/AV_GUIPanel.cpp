/*
 * Keeps a text bar at the foot of the frame and moves it up and down by the clock of the frames.
 * Calls that show or hide a text just record the wish under m_mutex; render() carries it out, in
 * the order clock and frame size, slide, drawing, end of the text's time. Drawing loads what is
 * missing, breaks the text into lines if m_layoutStale is set, then paints. Pointer events are
 * matched against the fragments of that last layout. The private helpers take no lock and rely on
 * their caller to hold it.
 */
#include "player/presenter/panel/AV_GUIPanel.h"

#include "general/os/OS_Debug.h"
#include "general/util/UT_Numbers.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double kSlideSeconds = 1;
constexpr const char* kFontFile = "arialbd.ttf";
constexpr float kFontSize = 15;
constexpr float kLineSpacing = 1.2f;

/// Pixels around the text, and between the open bar and the bottom of the frame.
constexpr int kSideMargin = 10;
constexpr int kTopMargin = 8;
constexpr int kLift = 2;

} // namespace

void AV_GUIPanel::show(std::string_view text, float seconds)
{
    const std::scoped_lock lock(m_mutex);
    if (!m_alert)
        setText(text, seconds);
}

void AV_GUIPanel::hide()
{
    const std::scoped_lock lock(m_mutex);
    if (!m_alert)
        slideOut();
}

void AV_GUIPanel::showAlert(int32_t /*kind*/, std::string_view text, float seconds)
{
    const std::scoped_lock lock(m_mutex);
    m_alert = true;
    m_slideEnd = seconds + kSlideSeconds;
    setText(text, seconds);
}

void AV_GUIPanel::hideAlert()
{
    const std::scoped_lock lock(m_mutex);
    if (m_alert && !m_hideTime)
        slideOut();
}

void AV_GUIPanel::setText(std::string_view text, float seconds)
{
    m_text = text;
    m_layoutStale = true;
    m_showing = true;
    // A bar that is still partly in view keeps its m_slideEnd; one that is fully down gets a whole
    // slide from the last frame's time.
    if (m_slide == 0)
        m_slideEnd = m_now + kSlideSeconds;
    // Counted from the last frame, not from the moment of the call: with m_now at 12 and 5
    // seconds, the first frame after 17 starts the slide down.
    m_hideTime = seconds > 0 ? std::optional(m_now + seconds) : std::nullopt;
}

void AV_GUIPanel::slideOut()
{
    m_showing = false;
    m_hideTime.reset();
    m_slideEnd = m_now + kSlideSeconds;
}

void AV_GUIPanel::setHand(bool hand)
{
    // m_cursorTaken is never reset, so draw() leaves the cursor alone until a link has first been
    // hovered over, and sets it in each frame from then on.
    if (std::exchange(m_hand, hand) != hand)
        m_cursorTaken = true;
}

RE_Rectangle AV_GUIPanel::extendArea(RE_Rectangle area) const
{
    const std::scoped_lock lock(m_mutex);
    // Covers the full height of the bar even while it is partly up: with a frame of 480 rows and a
    // bar of 40, rows 438 to 479.
    if (m_showing || m_slide > 0)
        area.unionWith(
            {0, std::max(m_frameHeight - m_height - kLift, 0), m_frameWidth - 1, m_frameHeight - 1});
    return area;
}

bool AV_GUIPanel::isInViewAt(double time)
{
    const std::scoped_lock lock(m_mutex);
    m_now = time;
    return m_showing || m_slide > 0;
}

void AV_GUIPanel::render(RE_GraphicRenderer& graphics, double time)
{
    const std::scoped_lock lock(m_mutex);
    m_now = time;
    if (std::exchange(m_frameWidth, graphics.getWidth()) != graphics.getWidth())
        m_layoutStale = true;
    m_frameHeight = graphics.getHeight();

    advanceSlide();
    if (m_showing || m_slide > 0)
        draw(graphics);
    else
        m_alert = false;

    // Comes after drawing, so the slide down shows from the next frame on. slideOut() clears
    // m_hideTime, which keeps this from restarting the slide in every frame.
    if (m_hideTime && time > *m_hideTime) {
        slideOut();
        setHand(false);
    }
}

void AV_GUIPanel::advanceSlide()
{
    // Falls from 1 to 0 during a slide. For a bar of 40 rows, a quarter of a second in, 0.75
    // remains: 10 rows are in view on the way up, 29 on the way down. At the end of the way down
    // the result is -1, which the clamp turns into 0.
    const double remaining = std::max(m_slideEnd - m_now, 0.0) / kSlideSeconds;
    if (m_showing && m_slide < m_height)
        m_slide = UT_saturate<int>((1 - remaining) * m_height);
    else if (!m_showing && m_slide > 0)
        m_slide = UT_saturate<int>(remaining * m_height - 1);
    m_slide = std::clamp(m_slide, 0, m_height);
}

void AV_GUIPanel::draw(RE_GraphicRenderer& graphics)
{
    if (!m_theme)
        m_theme.emplace();
    // True for the first drawing too, and again once the renderer's font server has been replaced,
    // when m_font means nothing any more. Has to come before the layout check, since loadFont()
    // marks the layout stale.
    if (m_fontServer.expired())
        loadFont(graphics);
    if (std::exchange(m_layoutStale, false)) {
        layOut(graphics);
        setHand(false);
    }
    if (m_cursorTaken)
        graphics.setCursor(m_hand);

    const AV_Vector2 half{static_cast<float>(m_frameWidth) / 2, static_cast<float>(m_height) / 2};
    // The origin is the centre of the frame and y points up. With 480 rows and a bar of 40 fully
    // up, the top is at 40 - 240 + 2 = -198 and the lower edge at -238, two above the bottom.
    const int top = m_slide - m_frameHeight / 2 + kLift;
    graphics.pushMatrix();
    graphics.loadIdentity();
    graphics.translate(0, static_cast<float>(top) - half.y, 0);
    graphics.setBlending(true);
    m_theme->draw(graphics, half);
    graphics.translate(kSideMargin - half.x, 0, 0);
    drawText(graphics);
    graphics.popMatrix();
    graphics.setBlending(false);
}

void AV_GUIPanel::loadFont(RE_GraphicRenderer& graphics)
{
    m_fontServer = graphics.getFontServer();
    m_font = graphics.loadFont(kFontFile);
    graphics.setFontSize(m_font, kFontSize, kFontSize);
    m_halfTextHeight = static_cast<float>(graphics.measureText(m_font, "X").height) / 2;
    m_spaceWidth = widthOf(graphics, " ");
    m_layoutStale = true;
}

int AV_GUIPanel::widthOf(RE_GraphicRenderer& graphics, std::string_view text) const
{
    return UT_saturate<int>(std::round(graphics.measureText(m_font, text).width));
}

float AV_GUIPanel::getLineHeight() const
{
    return 2 * m_halfTextHeight * kLineSpacing;
}

void AV_GUIPanel::layOut(RE_GraphicRenderer& graphics)
{
    // Parsed afresh each time, because the loop adds its own breaks to startsLine, and those made
    // for an earlier frame width would otherwise stay.
    m_fragments = AV_MessageParser::parse(m_text);
    OS_ASSERT_TEXT(!m_fragments.empty(), "m_msgFrag != NULL");

    int line = 0;
    int x = 0;
    for (size_t i = 0; i < m_fragments.size(); ++i) {
        AV_MessageFragment& fragment = m_fragments[i];
        const bool spaceAfter = i + 1 < m_fragments.size() && m_fragments[i + 1].spaceBefore;
        fragment.width = widthOf(graphics, fragment.text) + (spaceAfter ? m_spaceWidth : 0);
        // The space after a fragment counts as part of its width. In a frame 320 wide, 300 are
        // usable: at x = 250, a fragment of 60 moves to the next line.
        fragment.startsLine = fragment.startsLine || x + fragment.width > m_frameWidth - 2 * kSideMargin;
        if (fragment.startsLine) {
            ++line;
            x = 0;
        }
        fragment.line = line;
        x += fragment.width;
    }
    m_lines = line + 1;
    m_height = std::max(UT_saturate<int>(static_cast<float>(m_lines) * getLineHeight() + 2 * kTopMargin),
                        kMinHeight);
    // The slide was computed with the old height, so a shorter text must cut it back.
    m_slide = std::min(m_slide, m_height);
}

/// The origin is at the left end of the text, half way up the bar.
void AV_GUIPanel::drawText(RE_GraphicRenderer& graphics) const
{
    const auto drawAt = [&](const AV_MessageFragment& fragment, float x, float y) {
        graphics.pushMatrix();
        graphics.translate(x, y, 0);
        graphics.drawText(m_font, fragment.text);
        graphics.popMatrix();
    };
    float x = 0;
    float y = static_cast<float>(m_lines - 1) * getLineHeight() / 2 - m_halfTextHeight;
    for (const AV_MessageFragment& fragment : m_fragments) {
        if (fragment.startsLine) {
            x = 0;
            y -= getLineHeight();
        }
        // Bold is a black copy one pixel to the right and below, drawn first so that the coloured
        // text covers it.
        if (fragment.bold) {
            graphics.setColor(0, 0, 0, 1);
            drawAt(fragment, x + 1, y - 1);
        }
        graphics.setColor(fragment.color[0], fragment.color[1], fragment.color[2], 1);
        drawAt(fragment, x, y);
        x += static_cast<float>(fragment.width);
    }
}

bool AV_GUIPanel::processPointer(RE_Point position, bool buttonDown)
{
    std::unique_lock lock(m_mutex);
    const AV_MessageFragment* fragment = findFragment(position);
    const bool overLink = fragment && fragment->link && m_shell;
    setHand(overLink && !buttonDown);
    if (overLink && buttonDown) {
        // Copied because the fragment may be replaced by a new layout once the lock is gone. The
        // lock is released so that a shell which comes back to this panel does not meet it held.
        const std::string url = *fragment->link;
        lock.unlock();
        m_shell->openURL(url.c_str(), "");
    }
    return false;
}

const AV_MessageFragment* AV_GUIPanel::findFragment(RE_Point position) const
{
    if (m_slide == 0 || getLineHeight() <= 0)
        return nullptr;
    const int line =
        UT_saturate<int>((position.y + (m_slide - m_frameHeight - kTopMargin) * 1.0) / getLineHeight());
    int x = kSideMargin;
    for (const AV_MessageFragment& fragment : m_fragments) {
        if (fragment.line != line)
            continue;
        if (position.x >= x && position.x < x + fragment.width)
            return &fragment;
        x += fragment.width;
    }
    return nullptr;
}
