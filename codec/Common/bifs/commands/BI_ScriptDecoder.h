#pragma once

#include "codec/Common/bifs/BI_BinIn.h"

#include <optional>
#include <string_view>
#include <vector>

class BI_UpdateState;

/// The identifiers of a script, numbered as they first occur.
using BI_ScriptIdentifierVector = std::vector<std::string>;

/// Turns the functions of a Script node from the token form of ISO/IEC 14496-1 back into ECMAScript text.
/// Decodes one script.
class BI_ScriptDecoder {
public:
    BI_ScriptDecoder(BI_BinIn& in, const BI_UpdateState& state);

    /// The identifiers that are known from the start: the names of the Script's declared fields.
    void setIdentifiers(BI_ScriptIdentifierVector identifiers) { m_identifiers = std::move(identifiers); }

    /// Empty, and logged, for a damaged script.
    [[nodiscard]] std::optional<std::string> decode();

private:
    using Production = void (BI_ScriptDecoder::*)();

    void fail();
    bool checkInput();

    /// Reads a production that can contain itself, within the limit on nesting.
    void nest(Production production);

    /// Reads one or more of a production, each further one behind a flag, with commas between them.
    void readSeries(Production production, const char* flagName);
    void readOptionalSeries(Production production, const char* flagName);

    void readFunction();
    void readStatementBlock();
    void readStatement();
    void readCondition(std::string_view keyword);
    void readIf();
    void readFor();
    void readSwitch();

    void readCompoundExpression();
    void readExpression();
    void readOperatorChain();
    [[nodiscard]] bool readOperator(uint32_t type);
    void readTerm(uint32_t type);
    void readCall();
    void readIdentifier();
    [[nodiscard]] std::string readString();
    void readInteger();
    void readReal();

    void newLine();
    void endStatement();
    void openBlock();
    void closeBlock();

    BI_BinIn& m_in;
    const BI_UpdateState& m_state;
    BI_ScriptIdentifierVector m_identifiers;
    std::string m_text;
    uint64_t m_firstBit;
    size_t m_openBlocks = 0;
    int m_nesting = 0;
    bool m_isSound = true;
};
