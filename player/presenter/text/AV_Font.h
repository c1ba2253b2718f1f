#pragma once

#include "player/renderer/RE_GraphicRenderer.h"

#include <memory>
#include <string_view>

/// A hold on one font of a graphic renderer, which may be replaced while the font is held.
class AV_Font {
public:
    AV_Font() = default;
    AV_Font(const AV_Font&) = delete;
    AV_Font& operator=(const AV_Font&) = delete;
    ~AV_Font() { release(); }

    /// In place of the font that is held.
    bool load(RE_GraphicRenderer& graphics, std::string_view fileName)
    {
        release();
        m_server = graphics.getFontServer();
        m_id = graphics.loadFont(fileName);
        return isLoaded();
    }

    void release()
    {
        if (const std::shared_ptr<RE_FontServer> server = m_server.lock(); server && isLoaded())
            server->release(m_id);
        m_id = kNoFont;
    }

    [[nodiscard]] bool isLoaded() const { return m_id != kNoFont; }
    /// Whether the renderer that loaded the font has gone, and the id with it.
    [[nodiscard]] bool isStale() const { return isLoaded() && m_server.expired(); }
    [[nodiscard]] int getId() const { return m_id; }

private:
    std::weak_ptr<RE_FontServer> m_server;
    int m_id = kNoFont;
};
