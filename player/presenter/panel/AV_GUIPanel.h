#pragma once

#include "general/os/OS_Mutex.h"
#include "general/util/UT_AlertSink.h"
#include "player/presenter/CL_Shell.h"
#include "player/presenter/panel/AV_GUITheme.h"
#include "player/presenter/panel/AV_MessageParser.h"
#include "player/renderer/RE_GraphicRenderer.h"

#include <optional>
#include <string>
#include <vector>

/// A bar that slides up from the bottom of the frame to show a short text in AV_MessageParser's markup.
///
/// Owned by the scene, and timed by its frames. Any thread may show or hide a text; the rest is for the
/// host's.
class AV_GUIPanel final : public UT_AlertSink {
public:
    /// The shell, which may be null, opens the links.
    explicit AV_GUIPanel(CL_Shell* shell) : m_shell(shell) {}

    /// A text stays for so many seconds, or for 0 until it is hidden or replaced. Both calls are ignored from
    /// an alert on until the bar has slid out.
    void show(std::string_view text, float seconds) override;
    void hide();

    /// The kind makes no difference.
    void showAlert(int32_t kind, std::string_view text, float seconds) override;
    /// Leaves an alert alone that will go by itself.
    void hideAlert();

    /// `area`, and the place of the bar while any of it is in view. The scene has to repaint that.
    [[nodiscard]] RE_Rectangle extendArea(RE_Rectangle area) const;

    /// Whether any of the bar is in view, or on its way there, at a frame's time. A frame that does not draw
    /// the bar still keeps its clock, so that a text shown meanwhile stays for its whole time.
    [[nodiscard]] bool isInViewAt(double time);

    /// Moves the bar and draws it over the finished scene.
    void render(RE_GraphicRenderer& graphics, double time);

    /// Opens a link under the button, or shows the hand over it. False: the scene gets every event as well.
    bool processPointer(RE_Point position, bool buttonDown);

private:
    static constexpr int kMinHeight = 32;

    void setText(std::string_view text, float seconds);
    void slideOut();
    void advanceSlide();
    void setHand(bool hand);

    void draw(RE_GraphicRenderer& graphics);
    void loadFont(RE_GraphicRenderer& graphics);
    void layOut(RE_GraphicRenderer& graphics);
    void drawText(RE_GraphicRenderer& graphics) const;
    /// Pixels, to the nearest.
    [[nodiscard]] int widthOf(RE_GraphicRenderer& graphics, std::string_view text) const;
    [[nodiscard]] float getLineHeight() const;
    [[nodiscard]] const AV_MessageFragment* findFragment(RE_Point position) const;

    CL_Shell* m_shell;
    mutable OS_Mutex m_mutex;

    std::string m_text;
    bool m_layoutStale = false;
    bool m_showing = false; ///< In view or on the way there.
    bool m_alert = false;
    double m_now = 0;
    double m_slideEnd = 0;
    std::optional<double> m_hideTime;
    int m_slide = 0; ///< The rows of the bar that are in view.

    /// Made for the first text: most presentations show none, and need not wait for the JPEG plug-in.
    std::optional<AV_GUITheme> m_theme;
    std::weak_ptr<RE_FontServer> m_fontServer;
    int m_font = kNoFont;
    float m_halfTextHeight = 0;
    int m_spaceWidth = 0;

    std::vector<AV_MessageFragment> m_fragments;
    int m_lines = 0;
    int m_height = kMinHeight;
    int m_frameWidth = 0;
    int m_frameHeight = 0;

    bool m_hand = false;
    bool m_cursorTaken = false;
};
