#pragma once

#include "general/scenegraph/fields/SG_Field.h"

#include <optional>
#include <span>

/// One field of a node type.
struct SG_FieldDeclaration {
    SG_Scope scope;
    SG_Type type;
    std::string_view name;

    /// Numbers or texts between commas, "I" and "-I" for the unbounded, or "TRUE". Without it the
    /// field keeps its class's initial value.
    std::optional<std::string_view> defaultText = {};

    /// The field with its scope and its default, marked as default; null for a type without a class.
    [[nodiscard]] std::unique_ptr<SG_Field> makeField() const;
};

struct SG_NodeType {
    std::string_view name;
    std::span<const SG_FieldDeclaration> fields;
};

/// The built-in node types of ISO/IEC 14496-1: 100 of version 1, 20 later ones, and "BIFSConfig".
/// BIFS addresses fields by their order and scopes here, so neither may ever change.
class SG_NodeTypeTable {
public:
    static constexpr int kCount = 121;

    [[nodiscard]] static std::span<const SG_NodeType, kCount> getTypes();

    /// The index of the type with exactly that name.
    [[nodiscard]] static std::optional<int> find(std::string_view name);
};
