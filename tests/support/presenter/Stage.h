#pragma once

#include "player/presenter/AV_Scene.h"
#include "tests/support/Files.h"
#include "tests/support/presenter/Devices.h"

#include <functional>
#include <stdexcept>
#include <string>

/// A scene playing without a client, on a 320 x 240 frame and under the test's own clock, with its scene
/// graph open to the test. Everything here throws on a failure.
class Stage {
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    /// The path of a presentation, as opposed to the text of a scene, and the frame to show it in.
    struct File {
        std::string path;
        int width = kWidth;
        int height = kHeight;
    };

    /// Both draw the frame at time 0. A text is put after a configuration of the frame's size.
    explicit Stage(const std::string& text, bool pixelMetric = true);
    explicit Stage(const File& file, std::optional<RE_ScreenFormat> screenFormat = std::nullopt);

    /// Both draw a frame; next() draws the one after the last, at 25 frames a second.
    Picture at(double time);
    Picture next() { return at(m_time + 0.04); }
    /// Draws frames a millisecond apart until the condition holds, for media that run on the wall clock.
    [[nodiscard]] bool runUntil(const std::function<bool()>& condition);
    /// The last frame again, drawn in full.
    Picture redraw();
    [[nodiscard]] Picture picture() const { return pictureOf(display); }

    /// Positions are frame pixels.
    void mouse(AV_Event::Type type, int x, int y);
    void key(char key);
    void volume(float volume);

    [[nodiscard]] SG_Scene& graph() { return *m_scene->getSceneGraph(); }
    [[nodiscard]] AV_Scene& scene() { return *m_scene; }
    [[nodiscard]] SG_Node& node(std::string_view defName);

    /// `path` is a DEF name, a dot and a field name.
    template <typename Field>
    [[nodiscard]] Field& field(std::string_view path)
    {
        const size_t dot = path.find('.');
        Field* found = node(path.substr(0, dot)).getFieldAs<Field>(path.substr(dot + 1));
        if (!found)
            throw std::runtime_error("no such field: " + std::string(path));
        return *found;
    }

    /// Replaces the whole scene by that of a text, and keeps the media object with its descriptors.
    void replaceScene(const std::string& text);

private:
    void open(const std::string& path);

    TempDir m_folder;
    double m_time = 0;
    ML_HostClock m_clock{};
    RE_Renderer m_renderer{std::make_unique<TestDisplay>(kWidth, kHeight), std::make_unique<TestSound>()};
    AV_Event m_event;

public:
    TestDisplay& display = static_cast<TestDisplay&>(*m_renderer.getGraphicRenderer());
    TestSound& sound = static_cast<TestSound&>(*m_renderer.getSoundRenderer());
    TestShell shell;
    ML_MediaHandle media;

private:
    std::unique_ptr<AV_Scene> m_scene;
};

/// Calls a function whenever a field changes, as a route to a Conditional or a script would.
class FieldWatcher final : public SG_Observer {
public:
    FieldWatcher(SG_Field& field, std::function<void()> action) : m_action(std::move(action))
    {
        field.addObserver(*this);
    }

    void update(SG_Field*) override { m_action(); }

private:
    std::function<void()> m_action;
};

/// The text of a Shape that is filled with a colour such as "1 0 0".
[[nodiscard]] std::string filledShape(const std::string& color, const std::string& geometry);
