#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct SDL_Surface;

/// SDL's one window, and the choice of its display and sound drivers. The constructor and open throw Failure.
class Window {
public:
    /// Without a sound device it says so and has the sound discarded.
    explicit Window(bool headless);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void open(uint32_t width, uint32_t height);
    void setTitle(const std::string& title);

    /// Shows the picture again after the window was covered.
    void repaint();

    /// Appends the picture to a file, four bytes a pixel.
    [[nodiscard]] bool writePixels(std::FILE* file) const;

private:
    SDL_Surface* m_surface = nullptr; ///< SDL's; the player's close frees it
};
