#pragma once

#include "player/renderer/RE_GraphicRenderer.h"

#include <memory>

struct SDL_Cursor;
struct SDL_Surface;

/// The "SDLVideo" back-end. The host makes the window with SDL_SetVideoMode; flush() copies the whole frame,
/// unscaled, to its top left corner. close() shuts SDL's video down, and the host's window with it.
class RE_SDLGraphicRenderer final : public RE_GraphicRenderer {
public:
    ~RE_SDLGraphicRenderer() override { close(); }

    bool init() override;
    void close() override;
    bool resize(int width, int height) override;
    bool flush(const RE_Rectangle& area) override;
    void setCursor(bool hand) override;
    void refreshCursor() override;

private:
    struct Deleter {
        void operator()(SDL_Surface* surface) const;
        void operator()(SDL_Cursor* cursor) const;
    };

    std::unique_ptr<SDL_Surface, Deleter> m_surface;
    std::unique_ptr<SDL_Cursor, Deleter> m_handCursor;
    std::unique_ptr<SDL_Cursor, Deleter> m_arrowCursor;
};
