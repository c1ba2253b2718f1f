#pragma once

#include "codec/Common/bifs/BI_BinIn.h"
#include "codec/Common/bifs/coding/BI_FieldCoding.h"

#include <optional>

class SG_Node;

/// Spreads the codes of a width evenly between two bounds for each component.
struct BI_Quantizer {
    /// The same bounds for every component.
    void setBounds(float lower, float upper)
    {
        min.fill(lower);
        max.fill(upper);
    }

    int bits = 0;
    BI_Floats min{};
    BI_Floats max{};
};

/// The values of one QuantizationParameter node.
struct BI_QuantizationParameter {
    /// The node must be a QuantizationParameter.
    [[nodiscard]] static BI_QuantizationParameter read(const SG_Node& node);

    /// Empty when such a field is coded unquantised. The bits are at least 0, but can exceed what is
    /// readable.
    [[nodiscard]] std::optional<BI_Quantizer> getQuantizer(const BI_FieldCoding& coding) const;

    bool isLocal = false;
    bool useEfficientCoding = false;

    /// By category, for those that the node describes.
    std::array<std::optional<BI_Quantizer>, static_cast<size_t>(BI_Category::kLinear)> quantizers;
};
