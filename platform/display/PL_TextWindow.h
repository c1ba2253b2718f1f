#pragma once

// Operation for PL_failNext: "NewWindow".

#include "platform/PL_Export.h"
#include "platform/display/PL_Pixels.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// Input for a window.
struct PL_Message {
    enum class Kind { kKeyDown, kLeftButtonDown, kWheel };

    /// Virtual-key codes. Those of the space bar and the digits are their characters.
    enum Key : int16_t { kPageUp = 0x21, kPageDown, kLeft = 0x25, kUp, kRight, kDown, kKeypad1 = 0x61 };

    static constexpr int kWheelNotch = 120;

    Kind kind;
    int16_t value = 0; ///< The key, or how far the wheel has turned away from the user.
};

/// A top-level window of text. SDL has only one window, so this one is off-screen: it keeps what was drawn,
/// and a host that wants to show it finds it with getFront, reads it and sends it input.
/// For the host's thread, except where a call says otherwise.
class PL_EXPORT PL_TextWindow {
public:
    struct Font {
        int number = 0;
        int size = 0;
    };

    struct Text {
        PL_Point pen; ///< The left end of the baseline.
        std::string characters;
    };

    /// In front of the others; null when there is none to be had.
    [[nodiscard]] static std::unique_ptr<PL_TextWindow> create(std::string title, const PL_Rect& bounds);
    /// The newest that is still open, or null.
    [[nodiscard]] static PL_TextWindow* getFront();

    PL_TextWindow(std::string title, const PL_Rect& bounds);
    ~PL_TextWindow();
    PL_TextWindow(const PL_TextWindow&) = delete;
    PL_TextWindow& operator=(const PL_TextWindow&) = delete;

    [[nodiscard]] const std::string& getTitle() const { return m_title; }
    [[nodiscard]] const PL_Rect& getBounds() const { return m_bounds; }
    [[nodiscard]] int getClientHeight() const { return m_bounds.height(); }

    void setFont(Font font) { m_font = font; }
    [[nodiscard]] Font getFont() const { return m_font; }

    void erase() { m_texts.clear(); }
    void drawText(PL_Point pen, std::string_view text) { m_texts.push_back({pen, std::string(text)}); }
    /// What was drawn since the last erase, also outside the bounds.
    [[nodiscard]] const std::vector<Text>& getTexts() const { return m_texts; }

    /// An update event is pending from creation and from each invalidate, until validate. Any thread.
    void invalidate() { m_needsUpdate = true; }
    void validate() { m_needsUpdate = false; }
    [[nodiscard]] bool hasUpdateEvent() const { return m_needsUpdate; }

    void setProcedure(std::function<void(const PL_Message&)> procedure)
    {
        m_procedure = std::move(procedure);
    }
    /// Runs the procedure, if there is one.
    void send(const PL_Message& message) const;

private:
    std::string m_title;
    PL_Rect m_bounds;
    Font m_font;
    std::vector<Text> m_texts;
    std::function<void(const PL_Message&)> m_procedure;
    std::atomic<bool> m_needsUpdate = true;
};
