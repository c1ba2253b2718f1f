#pragma once

#include "player/presenter/AV_Object.h"

/// Turns the pointer events that its parent group hands on into outputs. It is in that group's list of
/// sensors while it is enabled; under a parent that is no group it does nothing.
class AV_Sensor : public AV_Object {
public:
    using AV_Object::AV_Object;

    /// Draws nothing.
    [[nodiscard]] RE_Rectangle getDrawnArea() const final { return kDrawsNothing; }

    void update(SG_Field* field) final;
    OS_Status start(double time) final;
    OS_Status stop() final;
    void consumeEvent(const AV_Event& event) final;

protected:
    /// Finds the fields of one kind of sensor.
    virtual OS_Status findFields() = 0;
    /// Called only while the sensor is enabled and has all its fields.
    virtual void react(const AV_Event& event) = 0;

    /// find(), with a log line for a missing field. `label` is what that line calls it, if not by its name.
    template <typename Field>
    OS_Status require(Field*& field, const char* name, const char* label = nullptr)
    {
        return find(field, name) ? kOk : reportMissing(label ? label : name);
    }

    [[nodiscard]] bool isActive() const { return m_isActive->getValue(); }
    void setActive(bool active) { send(m_isActive, active); }

    /// The angle at the origin from one point to another, in -pi to pi and positive counterclockwise. Neither
    /// point may be the origin.
    [[nodiscard]] static double angleBetween(AV_Vector2 from, AV_Vector2 to);

private:
    OS_Status init() final;
    OS_Status destroy() final;

    static OS_Status reportMissing(const char* name);
    [[nodiscard]] AV_Vector2 placeInFrame(const AV_Event& event);
    void setListed(bool listed);

    SG_SFBool* m_enabledField = nullptr;
    SG_SFBool* m_isActive = nullptr;
    bool m_enabled = false;
    bool m_listed = false;
    bool m_complete = false;
};
