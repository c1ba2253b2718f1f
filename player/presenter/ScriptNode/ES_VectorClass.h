#pragma once

#include "player/presenter/ScriptNode/ES_Field.h"
#include "player/presenter/ScriptNode/ES_Math.h"

/// SFVec2f, SFVec3f, SFRotation and SFColor: a few floats, reached by name or by index.
class ES_VectorClass final : public ES_Class {
public:
    constexpr ES_VectorClass(SG_Type type, const char* name, std::span<const char* const> components,
                             std::span<const ES_Method> methods)
        : ES_Class(name, methods), m_type(type), m_components(components)
    {}

    [[nodiscard]] static const ES_VectorClass& of(SG_Type type)
    {
        return static_cast<const ES_VectorClass&>(*ES_findVectorClass(type));
    }

    [[nodiscard]] SG_Type getType() const { return m_type; }

    /// A free object; null on failure.
    [[nodiscard]] JSObject* create(JSContext* cx, const ES_Vector& values) const;

    /// Both go through the object's properties, so any object will do. Null gives nothing.
    [[nodiscard]] std::optional<ES_Vector> getValues(JSContext* cx, JSObject* object) const;
    bool setValues(JSContext* cx, JS::HandleObject object, const ES_Vector& values) const;

    /// False, logged, for a colour outside 0..1.
    [[nodiscard]] bool accepts(const ES_Vector& values) const;
    [[nodiscard]] std::string format(const ES_Vector& values) const;

    ES_Access getProperty(JSContext* cx, JS::HandleObject object, const ES_Key& key,
                          JS::MutableHandleValue value) const override;
    ES_Access setProperty(JSContext* cx, JS::HandleObject object, const ES_Key& key,
                          JS::HandleValue value) const override;
    bool assign(JSContext* cx, JS::HandleObject object, JS::HandleValue value) const override;
    [[nodiscard]] std::span<const char* const> getPropertyNames() const override { return m_components; }

private:
    bool construct(const ES_Call& call) const override;
    [[nodiscard]] static std::optional<ES_Vector> constructRotation(const ES_Call& call);
    bool writeComponent(JSObject* object, size_t component, const JS::Value& value) const;
    bool failNotFound(const ES_Field* wrapper, bool isFirstGetter) const;

    SG_Type m_type;
    std::span<const char* const> m_components;
};

/// The component that a key names or numbers.
[[nodiscard]] std::optional<size_t> ES_findComponent(std::span<const char* const> names, const ES_Key& key);

/// Copies the named properties one by one. One that the target refuses keeps its value.
bool ES_copyComponents(JSContext* cx, std::span<const char* const> names, JS::HandleObject target,
                       JS::HandleValue source);
