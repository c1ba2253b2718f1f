#pragma once

#include "codec/Common/bifs/BI_BinIn.h"
#include "codec/Common/bifs/coding/BI_FieldCoding.h"

#include <vector>

/// Those fields of a node that one kind of reference can name, in field order.
class BI_FieldSubset {
public:
    static constexpr int kNoField = -1;

    void add(int fieldIndex) { m_fields.push_back(fieldIndex); }

    [[nodiscard]] std::span<const int> getFields() const { return m_fields; }

    /// The width of a reference.
    [[nodiscard]] int getBits() const { return BI_BinIn::bitsNeeded(std::ssize(m_fields) - 1); }

    /// The index among all fields, or `kNoField` for a reference that is too large.
    [[nodiscard]] int toAll(uint32_t reference) const
    {
        return reference < m_fields.size() ? m_fields[reference] : kNoField;
    }

private:
    std::vector<int> m_fields;
};

/// How the fields of one node type, PROTO or Script are addressed and coded.
class BI_BinaryNodeTemplate {
public:
    /// Appends the next field.
    void addField(SG_Scope scope, const BI_FieldCoding& coding)
    {
        const auto index = static_cast<int>(m_codings.size());
        m_codings.push_back(coding);
        if (SG_hasValue(scope))
            m_def.add(index);
        if (SG_receivesEvents(scope))
            m_in.add(index);
        if (SG_sendsEvents(scope))
            m_out.add(index);
        if (coding.animCategory != BI_Category::kNone)
            m_dyn.add(index);
    }

    /// What a node definition can set, a command or route can change, a route can start from, and
    /// BIFS-Anim can animate.
    [[nodiscard]] const BI_FieldSubset& getDef() const { return m_def; }
    [[nodiscard]] const BI_FieldSubset& getIn() const { return m_in; }
    [[nodiscard]] const BI_FieldSubset& getOut() const { return m_out; }
    [[nodiscard]] const BI_FieldSubset& getDyn() const { return m_dyn; }

    [[nodiscard]] int defToAll(uint32_t reference) const { return m_def.toAll(reference); }
    [[nodiscard]] int inToAll(uint32_t reference) const { return m_in.toAll(reference); }
    [[nodiscard]] int outToAll(uint32_t reference) const { return m_out.toAll(reference); }
    [[nodiscard]] int dynToAll(uint32_t reference) const { return m_dyn.toAll(reference); }

    /// By the index among all fields. The default for one beyond the template, which a Script can have.
    [[nodiscard]] BI_FieldCoding getCoding(int index) const
    {
        return index >= 0 && index < std::ssize(m_codings) ? m_codings[static_cast<size_t>(index)]
                                                           : BI_FieldCoding{};
    }

    [[nodiscard]] BI_NDT getNDT(int index) const { return getCoding(index).ndt; }

private:
    std::vector<BI_FieldCoding> m_codings;
    BI_FieldSubset m_def;
    BI_FieldSubset m_in;
    BI_FieldSubset m_out;
    BI_FieldSubset m_dyn;
};
