#pragma once

#include "general/scenegraph/text/SG_PrintVisitor.h"

class BI_UpdateState;

/// A text printer that shows the commands in a binary command buffer instead of its bytes.
///
/// It decodes them with the stream's own state, which learns what they define as it would from an access
/// unit. It is therefore a tool for looking at a stream, and can change how the rest of it decodes.
class BI_ConditionalPrintVisitor final : public SG_PrintVisitor {
public:
    /// Writes to a stream that the caller owns.
    BI_ConditionalPrintVisitor(std::FILE* stream, BI_UpdateState& state);

    /// Writes into memory.
    explicit BI_ConditionalPrintVisitor(BI_UpdateState& state);

    /// Writes a command as an "Update" block that stands by itself.
    void printUpdate(SG_UpdateNode& command);

    void visitSFString(SG_SFString& field) override;

private:
    [[nodiscard]] std::string printBuffer(std::string_view buffer);

    BI_UpdateState& m_state;
    int m_depth = 0;          ///< How many buffers enclose what is being printed.
    int m_buffersDecoded = 0; ///< Within the outermost of them.
};
