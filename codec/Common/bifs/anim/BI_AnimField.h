#pragma once

#include "codec/Common/bifs/anim/BI_ArithModel.h"
#include "codec/Common/bifs/coding/BI_QuantizationParameter.h"

/// One value that is sent once and then changed by differences.
struct BI_AnimValue {
    int element = 0; ///< Its place in a list field.
    std::array<int64_t, 4> quantized{};
    uint32_t orientation = 0; ///< Of a normal or a rotation.
    bool isInverted = false;  ///< Of a normal.
    std::array<BI_ArithModel, 4> models;
    BI_Floats floats{};
};

struct BI_AnimParameters {
    /// Differences of one bit more than the values, centred on 0.
    void setDefaultDifferences();

    BI_Quantizer intra;
    int differenceBits = 0;
    std::array<int64_t, 4> differenceOffsets{}; ///< What symbol 0 stands for.
};

/// The decoding state of one field: for a predictive list while it is read, and for an animated field from
/// frame to frame.
class BI_AnimField {
public:
    /// A model has 2^bits symbols; differences that are wider cannot be decoded.
    static constexpr int kMaxDifferenceBits = 16;

    BI_AnimField(SG_Type type, BI_Category category);

    /// Whether values of the category have as many components as the field. Else nothing can be decoded.
    [[nodiscard]] bool fitsCategory() const;

    [[nodiscard]] BI_Category getCategory() const { return m_category; }
    [[nodiscard]] size_t getComponentCount() const { return m_componentCount; }

    /// Positions have bounds, a difference offset and a model for each component; the others share one.
    [[nodiscard]] bool isPosition() const
    {
        return m_category == BI_Category::kPosition3D || m_category == BI_Category::kPosition2D;
    }
    [[nodiscard]] bool isDirection() const
    {
        return m_category == BI_Category::kNormal || m_category == BI_Category::kRotation;
    }
    [[nodiscard]] bool isInteger() const
    {
        return m_category == BI_Category::kLinear || m_category == BI_Category::kIndex;
    }

    [[nodiscard]] size_t getBoundCount() const { return isPosition() ? m_componentCount : 1; }

    /// A unit vector takes one number less than it has components.
    [[nodiscard]] size_t getCodedCount() const
    {
        return isDirection() || m_componentCount == 4 ? m_componentCount - 1 : m_componentCount;
    }

    void addValue(int element) { m_values.push_back({.element = element}); }
    [[nodiscard]] std::span<BI_AnimValue> getValues() { return m_values; }

    /// The parameters in use.
    [[nodiscard]] BI_AnimParameters& getParameters() { return m_parameters; }
    [[nodiscard]] const BI_AnimParameters& getParameters() const { return m_parameters; }

    /// Remembers the parameters in use as those to return to, and returns to them. Both make fresh models.
    void keepParameters();
    void useReceivedParameters();

    /// For the difference bits in use.
    void makeFreshModels();

private:
    BI_Category m_category;
    size_t m_componentCount;
    BI_AnimParameters m_parameters;
    BI_AnimParameters m_received;
    std::vector<BI_AnimValue> m_values;
};
