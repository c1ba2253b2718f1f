#pragma once

#include "platform/display/PL_Window.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

struct SDL_Cursor;
struct SDL_Surface;

/// SDL's one window, and the choice of its display and sound drivers. The constructor and open throw Failure.
class Window {
public:
    /// Without a sound device it says so and has the sound discarded.
    explicit Window(bool headless);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Again for each presentation, which the window is then the size of.
    void open(uint32_t width, uint32_t height);

    /// The open window as the modes other than SDL's know it. It is also the current QuickDraw port.
    [[nodiscard]] PL_Window* getHandle() { return &*m_handle; }

    void setTitle(const std::string& title);

    /// Shows the picture again after the window was covered.
    void repaint();

    /// Appends the picture to a file, four bytes a pixel.
    [[nodiscard]] bool writePixels(std::FILE* file) const;

private:
    void lendPixels();
    void showCursor(const PL_Cursor& cursor);

    std::optional<PL_Window> m_handle;
    SDL_Cursor* m_cursor = nullptr;
    SDL_Surface* m_surface = nullptr; ///< SDL's; the player's close frees it
};
