#pragma once

#include "player/renderer/RE_GraphicRenderer.h"

#include <memory>

struct SDL_Cursor;
struct SDL_Surface;

/// The "SDLVideo" back-end. The host makes the window with SDL_SetVideoMode; flush() copies the frame,
/// unscaled, to its top left corner. Where the window's surface has the frame's pixel layout, video may write
/// into it directly (hasDirectScreenAccess()), and refreshOverlay() shows it. close() shuts SDL's video down,
/// and the host's window with it.
///
/// Host thread only.
class RE_SDLGraphicRenderer final : public RE_GraphicRenderer {
public:
    ~RE_SDLGraphicRenderer() override { close(); }

    bool init() override;
    void close() override;
    bool resize(int width, int height) override;
    bool flush(const RE_Rectangle& area) override;
    std::optional<RE_ScreenFormat> hasDirectScreenAccess() override;
    std::span<uint8_t> lockScreenPixels() override;
    void unlockScreenPixels() override;
    int getScreenPitch() const override;
    uint64_t getScreenPicture() const override;
    void noteScreenPicture(uint64_t number) override;
    void refreshOverlay() override;
    void setCursor(bool hand) override;
    void refreshCursor() override;

private:
    struct Deleter {
        void operator()(SDL_Surface* surface) const;
        void operator()(SDL_Cursor* cursor) const;
    };

    /// What the window's surface was when it last showed the whole frame. Another surface, or the same one
    /// after video wrote into it, needs the whole frame again.
    struct ScreenIdentity {
        const SDL_Surface* surface = nullptr;
        const void* pixels = nullptr;
        int width = 0;
        int height = 0;
        int pitch = 0;

        bool operator==(const ScreenIdentity&) const = default;
    };

    [[nodiscard]] RE_Rectangle sharedArea(const SDL_Surface& screen) const;
    [[nodiscard]] static ScreenIdentity identityOf(const SDL_Surface& screen);

    std::unique_ptr<SDL_Surface, Deleter> m_surface;
    std::unique_ptr<SDL_Cursor, Deleter> m_handCursor;
    std::unique_ptr<SDL_Cursor, Deleter> m_arrowCursor;
    ScreenIdentity m_shownOn;        ///< empty until a flush has shown the whole frame
    SDL_Surface* m_locked = nullptr; ///< the window's surface between lockScreenPixels() and unlock
    /// The picture that video last wrote whole into the window's surface, and that surface; a flush, a
    /// resize or a close forgets it.
    uint64_t m_screenPicture = 0;
    ScreenIdentity m_pictureOn;
};
