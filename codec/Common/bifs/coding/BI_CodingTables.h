#pragma once

// The node coding tables of ISO/IEC 14496-1, by name. `BI_BinaryTemplate` resolves them once.

#include "codec/Common/bifs/coding/BI_FieldCoding.h"

#include <span>
#include <string_view>

/// Lists of names have blanks between them.
struct BI_NDTRow {
    BI_NDT ndt;
    std::string_view nodeTypes;
};

/// Holds for each of the fields in each of the node types.
struct BI_FieldRow {
    std::string_view nodeTypes;
    std::string_view fields;
    BI_FieldCoding coding;
};

/// Every set but `kWorld`, which has all node types.
[[nodiscard]] std::span<const BI_NDTRow> BI_getNDTRows();

/// The rows that are known to be right, and those that no stream has confirmed yet.
[[nodiscard]] std::span<const BI_FieldRow> BI_getConfirmedFieldRows();
[[nodiscard]] std::span<const BI_FieldRow> BI_getUnconfirmedFieldRows();
