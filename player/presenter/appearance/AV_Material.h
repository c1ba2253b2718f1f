#pragma once

#include "player/presenter/AV_Object.h"

/// Sets the colour in which a geometry is drawn, in render(), and the look of its outline.
class AV_Material : public AV_Object {
public:
    using AV_Object::AV_Object;

    [[nodiscard]] virtual bool hasLineProperties() const { return false; }
    /// Sets the colour and the width of the outline.
    virtual void applyLineProperties(RE_GraphicRenderer& /*graphics*/) {}

    [[nodiscard]] bool canStandAlone() const final { return false; }
};

/// What an appearance without a material has: white, and not filled.
class AV_DefaultMaterial final : public AV_Material {
public:
    using AV_Material::AV_Material;

    OS_Status render(RE_Renderer& renderer, double /*time*/) override
    {
        graphicsOf(renderer).setColor(1, 1, 1, 1);
        return kOk;
    }

    [[nodiscard]] bool canBlitDirectly() const override { return true; }
};
