/*
 * Builds on BifsWriter to write a Script node and the code in it, inside a Group whose only child
 * it is. Declarations come first, then `function`, then statements and expressions, then `finish`.
 * Each identifier gets its number from the order of first use, shared by declarations, function
 * name and parameter.
 */
#pragma once

#include "tests/support/bifs/BifsWriter.h"

#include <algorithm>
#include <bit>

/// Writes a scene with Script 1, and numbers the identifiers as a decoder must.
class ScriptWriter {
public:
    // The order matters: the values 0 to 7 are written as they are, in three bits.
    enum Statement { kIf, kFor, kWhile, kReturn, kExpression, kBreak, kContinue, kSwitch };

    ScriptWriter() { out.node("Script", 1).field("url").list(1).bits("1"); }

    ScriptWriter& declare(int eventType, SG_Type type, const std::string& name)
    {
        out.bits("0").value(eventType, 2).value(static_cast<uint64_t>(type), 6).name(name);
        m_identifiers.push_back(name);
        return *this;
    }

    /// Ends the declarations and starts the function f(a), up to its block.
    ScriptWriter& function() { return bits("1 0  1").name("f").bits("1").name("a").bits("0"); }

    ScriptWriter& bits(std::string_view digits)
    {
        out.bits(digits);
        return *this;
    }

    ScriptWriter& statement(Statement type) { return bits("1").only(type); }
    ScriptWriter& only(Statement type) { return number(type, 3); }
    ScriptWriter& op(int type) { return number(type, 6); }
    ScriptWriter& variable(const std::string& identifier) { return op(11).name(identifier); }
    // 01000 is 8, the same as the width of the value after it.
    ScriptWriter& integer(int value) { return op(10).bits("1 01000").number(value, 8); }

    // With three identifiers known, the second is written as 1 and then 01. A sole one needs no
    // bits beyond the 1. A new one is spelled out after a 0 and numbered from then on.
    ScriptWriter& name(const std::string& identifier)
    {
        const auto known = std::ranges::find(m_identifiers, identifier);
        if (known != m_identifiers.end())
            return bits("1").number(known - m_identifiers.begin(), std::bit_width(m_identifiers.size() - 1));
        out.bits("0").name(m_identifiers.emplace_back(identifier));
        return *this;
    }

    /// Ends the functions and the Script.
    BifsWriter& finish() { return out.bits("0").end(); }

    BifsWriter out = BifsWriter().scene().node("Group", 0).field("children").list(1);

private:
    ScriptWriter& number(int64_t value, size_t width)
    {
        out.value(static_cast<uint64_t>(value), static_cast<int>(width));
        return *this;
    }

    std::vector<std::string> m_identifiers;
};
