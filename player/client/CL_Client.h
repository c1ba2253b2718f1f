#pragma once

#include "general/os/OS_Interrupt.h"
#include "general/util/UT_Properties.h"
#include "lumisto/client.h"
#include "player/client/CL_Configuration.h"
#include "player/media/ML_MediaObject.h"
#include "player/presenter/CL_Shell.h"

#include <array>
#include <memory>
#include <span>
#include <string_view>

class AV_Event;
class OS_InterruptWatch;
class AV_Scene;
class RE_GraphicRenderer;
class RE_Renderer;

/// The hub between one host block and the rest of the library: it owns the root media object, the renderer
/// and the scene, and turns each entry point (see lumisto/client.h) into calls on them. Host thread only.
class CL_Client final : public CL_Shell {
public:
    struct Size {
        uint32_t width;
        uint32_t height;
    };

    static constexpr Size kDefaultSize{352, 288};

    explicit CL_Client(CL_HostBlock& block);
    ~CL_Client();
    CL_Client(const CL_Client&) = delete;
    CL_Client& operator=(const CL_Client&) = delete;

    void readConfiguration();
    void setProperty(std::string_view key, std::string_view value) { m_properties.setString(key, value); }
    void setSoundHandle(void* handle) { m_soundHandle = handle; }
    void setClock(ML_HostClock* clock);

    /// With `data`, the URL only names what the host supplies.
    OS_Status open(std::string_view urlOrPath, const DL_HostData* data = nullptr);
    OS_Status openPacketStream(std::string_view url, DL_PacketSource& source);
    OS_Status init(void* window);
    void close();
    void dropMedia();

    OS_Status play(double time);
    /// After a pause, another time than the pause's is a seek: play then builds the scene there.
    OS_Status playFrom(double time, bool noWait);
    /// While paused, the presentation stays paused at the new time, and shows it.
    OS_Status seek(double time);
    OS_Status pause(double time);

    /// Steps, draws and presents one frame.
    OS_Status idle(double time, double* mediaTime);

    /// Only presents.
    OS_Status idle();

    OS_Status sendMouseEvent(uint32_t type, int32_t x, int32_t y, uint32_t button);
    OS_Status sendKeyEvent(bool pressed, uint32_t key);
    void setVolume(int16_t volume);

    void setWindowSize(uint32_t width, uint32_t height);
    bool setTranslationAndScale(int32_t x, int32_t y, float scaleX, float scaleY);
    void setMatrix(std::span<const float, 9> matrix);
    void resetClip();

    [[nodiscard]] Size getNaturalSize() const;
    [[nodiscard]] bool isInitialised() const { return m_initialised; }
    [[nodiscard]] bool isFastMode() const { return m_fastMode; }

    /// Null until init has succeeded.
    [[nodiscard]] const SG_Scene* getSceneGraph() const;
    /// Null while nothing is open.
    [[nodiscard]] ML_MediaObject* getMediaObject() const { return m_mediaObj.get(); }
    [[nodiscard]] const UT_Properties& getProperties() const { return m_properties; }

    void openURL(const char* url, const char* target) override;
    void reserved(void* first, void* second) override;
    void setDescription(const char* text) override;
    void setTitle(const char* text) override;

private:
    OS_Status seekWhilePaused(double time);
    OS_Status startMedia(double time, bool noWait);
    void prepareToOpen(std::string_view url);
    OS_Status finishOpening(ML_MediaHandle root);
    OS_Status waitFor(OS_Status (ML_MediaObject::*getStatus)() const,
                      const OS_InterruptWatch* interrupts = nullptr);

    OS_Status buildScene(void* window);
    OS_Status loadDisplay(void* window);
    OS_Status loadSound(void* window);
    void releaseScene();
    bool resizeFrame();
    void applyDisplayMatrix();
    void fallBackToSecureMode();
    void changeFrameRate(uint32_t key);

    [[nodiscard]] RE_GraphicRenderer* graphics() const;

    CL_HostBlock& m_block;
    OS_InterruptWatch m_interrupts; // Lets reading and the first build of a large scene stop at a signal.
    CL_Configuration m_configuration;
    UT_Properties m_properties;
    ML_HostClock* m_hostClock = nullptr;
    void* m_soundHandle = nullptr;

    Size m_windowSize = kDefaultSize;
    std::array<float, 9> m_displayMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
    int16_t m_frameRate = 0;
    bool m_fastMode = false;
    bool m_initialised = false;
    bool m_hasPlayed = false;
    bool m_paused = false;
    double m_pausedAt = 0.0; ///< The time that the host gave the pause.

    ML_MediaHandle m_mediaObj;
    std::unique_ptr<RE_Renderer> m_renderer;
    std::unique_ptr<AV_Event> m_event;
    std::unique_ptr<AV_Scene> m_scene;
};
