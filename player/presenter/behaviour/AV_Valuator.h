#pragma once

#include "player/presenter/AV_Object.h"

#include <array>
#include <span>
#include <vector>

/// Converts an event of any of sixteen types into events of them all. On the way each value is spread over
/// four channels, which are scaled, shifted and perhaps summed.
class AV_Valuator final : public AV_Object {
public:
    using AV_Object::AV_Object;

    /// Draws nothing.
    [[nodiscard]] RE_Rectangle getDrawnArea() const final { return kDrawsNothing; }

    void update(SG_Field* field) override;
    bool needRender(RE_Renderer&) override { return true; }

private:
    static constexpr size_t kChannels = 4;
    using Record = std::array<float, kChannels>;
    using Records = std::span<const Record>;

    /// The single-value output of a type, and its list output.
    template <typename Single, typename List>
    struct Outputs {
        Single* single = nullptr;
        List* list = nullptr;
    };

    OS_Status init() override;

    /// `width` is the number of floats in each value.
    void convert(std::span<const float> floats, size_t width, bool isList);
    [[nodiscard]] Record makeRecord(std::span<const float> value, bool isList) const;

    template <typename Single, typename List>
    void findOutputs(Outputs<Single, List>& outputs, const std::string& type);
    template <typename Single, typename List>
    void sendFloats(const Outputs<Single, List>& outputs, Records records);
    void sendIntegers(Records records);
    void sendTexts(Records records, size_t width);

    std::array<SG_SFFloat*, kChannels> m_factors{};
    std::array<SG_SFFloat*, kChannels> m_offsets{};
    SG_SFBool* m_sum = nullptr;

    SG_SFBool* m_bool = nullptr;
    SG_SFTime* m_time = nullptr;
    Outputs<SG_SFColor, SG_MFColor> m_colors;
    Outputs<SG_SFFloat, SG_MFFloat> m_floats;
    Outputs<SG_SFInt32, SG_MFInt32> m_integers;
    Outputs<SG_SFRotation, SG_MFRotation> m_rotations;
    Outputs<SG_SFString, SG_MFString> m_texts;
    Outputs<SG_SFVec2f, SG_MFVec2f> m_vectors2;
    Outputs<SG_SFVec3f, SG_MFVec3f> m_vectors3;
};
