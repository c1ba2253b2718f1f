#pragma once

#include "player/renderer/ddbliter/RE_DDBliter.h"

/// Makes a back-end keep and show its frame through an RE_DDBliter. Cursors and the mapping of the pointer
/// are left to the base and the derived class.
template <typename Base>
class RE_BliterRenderer : public Base {
public:
    explicit RE_BliterRenderer(PL_Window* window) : m_window(window), m_bliter(window) {}

    bool init() override
    {
        close();
        return m_bliter.init();
    }

    void close() override
    {
        this->setFrameBuffer({});
        m_bliter.close();
    }

    bool resize(int width, int height) override
    {
        const auto frame = m_bliter.resize(width, height);
        return frame && this->changeFrame(*frame, width, height);
    }

    bool setDisplayTransform(int x, int y, float scaleX, float scaleY) override
    {
        m_bliter.setDisplayTransform({x, y, scaleX, scaleY});
        return Base::setDisplayTransform(x, y, scaleX, scaleY);
    }

    std::optional<RE_ScreenFormat> hasDirectScreenAccess() override
    {
        return m_bliter.hasDirectScreenAccess();
    }
    std::span<uint8_t> lockScreenPixels() override { return m_bliter.lockScreenPixels(); }
    void unlockScreenPixels() override { m_bliter.unlockScreenPixels(); }
    int getScreenPitch() const override { return m_bliter.getScreenPitch(); }
    uint64_t getScreenPicture() const override { return m_bliter.getScreenPicture(); }
    void noteScreenPicture(uint64_t number) override { m_bliter.noteScreenPicture(number); }
    void refreshOverlay() override { m_bliter.refreshOverlay(); }

protected:
    PL_Window* const m_window; ///< the one that the host gave, if any
    RE_DDBliter m_bliter;
};
