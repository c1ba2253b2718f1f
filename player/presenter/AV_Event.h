#pragma once

#include "player/renderer/RE_Rectangle.h"

#include <cstdint>

class AV_Object;

/// A position or a size in scene units, with y growing upwards.
struct AV_Vector2 {
    float x = 0;
    float y = 0;

    bool operator==(const AV_Vector2&) const = default;
};

/// One piece of user input on its way through the scene. The client owns one record and fills it again for
/// each event.
class AV_Event {
public:
    enum class Type : uint32_t {
        kEnter = 0,   ///< The pointer came over a group. From the host: refresh the cursor.
        kLeave = 1,   ///< The pointer left a group. From the host: the same as kMove.
        kMove = 2,    ///< The pointer moved.
        kDrag = 3,    ///< The pointer moved with the button down.
        kRelease = 4, ///< The button went up.
        kPress = 5,   ///< The button went down.
        kKeyDown = 6,
        kKeyUp = 7,
        kVolume = 8,
    };

    /// The position is in window pixels.
    void setMouse(Type type, int x, int y, int button, double time)
    {
        startRouting(type);
        m_position = {x, y};
        m_scenePosition = {};
        m_button = button;
        m_time = time;
    }

    void setKey(Type type, uint32_t key, double time)
    {
        m_type = type;
        m_key = key;
        m_time = time;
    }

    /// 0 is silent and 1 full.
    void setVolume(Type type, float volume)
    {
        startRouting(type);
        m_volume = volume;
    }

    [[nodiscard]] Type getType() const { return m_type; }
    void setType(Type type) { m_type = type; }
    [[nodiscard]] bool isPointerEvent() const { return m_type <= Type::kPress; }

    [[nodiscard]] int getButton() const { return m_button; }
    [[nodiscard]] uint32_t getKey() const { return m_key; }
    [[nodiscard]] float getVolume() const { return m_volume; }

    /// Scene time in seconds.
    [[nodiscard]] double getTime() const { return m_time; }
    void setTime(double time) { m_time = time; }

    /// In frame pixels once the scene has taken the event.
    [[nodiscard]] RE_Point getPosition() const { return m_position; }
    void setPosition(RE_Point position) { m_position = position; }

    [[nodiscard]] int getFrameWidth() const { return m_frameWidth; }
    [[nodiscard]] int getFrameHeight() const { return m_frameHeight; }
    void setFrameSize(int width, int height)
    {
        m_frameWidth = width;
        m_frameHeight = height;
    }

    /// In pixels from the centre of the frame.
    [[nodiscard]] AV_Vector2 getScenePosition() const { return m_scenePosition; }
    void setScenePosition(AV_Vector2 position) { m_scenePosition = position; }

    /// In the coordinates of the group that last mapped the event.
    [[nodiscard]] AV_Vector2 getLocalPosition() const { return m_localPosition; }
    void setLocalPosition(AV_Vector2 position) { m_localPosition = position; }

    /// Whether a geometry was hit.
    [[nodiscard]] bool isConsumed() const { return m_consumed; }
    void setConsumed() { m_consumed = true; }

    /// The geometry that claimed the event. Only good for comparing: it may be gone.
    [[nodiscard]] const AV_Object* getHitGeometry() const { return m_hitGeometry; }
    void setHitGeometry(const AV_Object* geometry) { m_hitGeometry = geometry; }

    /// The innermost group with sensors on the way to the hit geometry.
    [[nodiscard]] AV_Object* getHitObject() const { return m_hitObject; }
    void setHitObject(AV_Object* object) { m_hitObject = object; }

private:
    void startRouting(Type type)
    {
        m_type = type;
        m_consumed = false;
        m_hitObject = nullptr;
    }

    Type m_type = Type::kEnter;
    RE_Point m_position;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    AV_Vector2 m_scenePosition;
    AV_Vector2 m_localPosition;
    int m_button = 0;
    uint32_t m_key = 0;
    float m_volume = 0;
    double m_time = 0;
    bool m_consumed = false;
    const AV_Object* m_hitGeometry = nullptr;
    AV_Object* m_hitObject = nullptr;
};
