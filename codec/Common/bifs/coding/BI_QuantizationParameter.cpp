/*
 * Copies a QuantizationParameter node's fields into optional quantizers indexed by category, then
 * picks one for the coding of a given field. `read` finds the fields by name through the prefix
 * table, so later lookups use the copy and no longer touch the node. Linear coding bypasses that
 * copy, because its width and bounds belong to the field's own coding.
 */
#include "codec/Common/bifs/coding/BI_QuantizationParameter.h"

#include "general/scenegraph/SG_Node.h"

namespace {

/// The node's fields for a category are its prefix followed by "Quant", "NbBits", "Min" and "Max".
constexpr std::pair<BI_Category, std::string_view> kFieldPrefixes[] = {
    {BI_Category::kPosition3D, "position3D"},
    {BI_Category::kPosition2D, "position2D"},
    {BI_Category::kDrawOrder, "drawOrder"},
    {BI_Category::kColor, "color"},
    {BI_Category::kTextureCoordinate, "textureCoordinate"},
    {BI_Category::kAngle, "angle"},
    {BI_Category::kScale, "scale"},
    {BI_Category::kKey, "key"},
    {BI_Category::kNormal, "normal"},
    {BI_Category::kRotation, "normal"},
    {BI_Category::kSize3D, "size"},
    {BI_Category::kSize2D, "size"},
};

/// Zeros for normals and rotations, which have no bounds.
BI_Floats readBound(const SG_Field* field)
{
    // A scalar bound goes to all components; a vector fills its own two or three and leaves the
    // rest at 0.
    BI_Floats bound{};
    if (const auto* scalar = SG_fieldCast<SG_SFFloat>(field))
        bound.fill(scalar->getValue());
    else if (const auto* point2D = SG_fieldCast<SG_SFVec2f>(field))
        std::ranges::copy(point2D->getValue(), bound.begin());
    else if (const auto* point3D = SG_fieldCast<SG_SFVec3f>(field))
        std::ranges::copy(point3D->getValue(), bound.begin());
    return bound;
}

std::optional<BI_Quantizer> readQuantizer(const SG_Node& node, const std::string& prefix)
{
    if (!node.getFieldAs<SG_SFBool>(prefix + "Quant")->getValue())
        return {};
    return BI_Quantizer{.bits = std::max(0, node.getFieldAs<SG_SFInt32>(prefix + "NbBits")->getValue()),
                        .min = readBound(node.getFieldByName(prefix + "Min")),
                        .max = readBound(node.getFieldByName(prefix + "Max"))};
}

} // namespace

BI_QuantizationParameter BI_QuantizationParameter::read(const SG_Node& node)
{
    BI_QuantizationParameter parameters;
    parameters.isLocal = node.getFieldAs<SG_SFBool>("isLocal")->getValue();
    parameters.useEfficientCoding = node.getFieldAs<SG_SFBool>("useEfficientCoding")->getValue();
    // Two pairs of categories share a prefix, so one set of "normal" or "size" fields fills two
    // quantizers. No prefix exists for kNone, whose entry stays empty.
    for (const auto& [category, prefix] : kFieldPrefixes)
        parameters.quantizers[static_cast<size_t>(category)] = readQuantizer(node, std::string(prefix));
    return parameters;
}

std::optional<BI_Quantizer> BI_QuantizationParameter::getQuantizer(const BI_FieldCoding& coding) const
{
    if (coding.quantCategory == BI_Category::kLinear) {
        BI_Quantizer linear{.bits = coding.bits};
        linear.setBounds(coding.min, coding.max);
        return linear;
    }
    // The array stops short of kLinear, so kIndex and kReserved lie beyond it and give no
    // quantizer.
    const auto category = static_cast<size_t>(coding.quantCategory);
    return category < quantizers.size() ? quantizers[category] : std::nullopt;
}
