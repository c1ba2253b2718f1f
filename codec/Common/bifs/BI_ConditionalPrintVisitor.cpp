#include "codec/Common/bifs/BI_ConditionalPrintVisitor.h"

#include "codec/Common/bifs/commands/BI_BinParser.h"
#include "general/os/OS_Debug.h"
#include "general/util/UT_Text.h"

#include <tuple>

namespace {

// A buffer can USE the Conditional that holds it, or several that USE each other; and every level of
// quoting doubles the backslashes.
constexpr int kMaxDepth = 8;
constexpr int kMaxNestedBuffers = 256;

} // namespace

BI_ConditionalPrintVisitor::BI_ConditionalPrintVisitor(std::FILE* stream, BI_UpdateState& state)
    : SG_PrintVisitor(stream), m_state(state)
{}

BI_ConditionalPrintVisitor::BI_ConditionalPrintVisitor(BI_UpdateState& state) : m_state(state) {}

void BI_ConditionalPrintVisitor::printUpdate(SG_UpdateNode& command)
{
    preprocessUpdate(command);
    printNode(command);
}

void BI_ConditionalPrintVisitor::visitSFString(SG_SFString& field)
{
    const std::string& value = field.getValue();
    if (field.getKind() != SG_Type::kSFCommandBuffer)
        printString(value, false);
    else if (value.starts_with("Update"))
        printString(value, true);
    else
        printString(printBuffer(value), true);
    printText("\n");
}

std::string BI_ConditionalPrintVisitor::printBuffer(std::string_view buffer)
{
    if (m_depth == 0)
        m_buffersDecoded = 0;
    if (m_depth == kMaxDepth || m_buffersDecoded == kMaxNestedBuffers) {
        OS_LOG_ERROR(nullptr, "command buffers are nested too deeply to print");
        return {};
    }

    std::unique_ptr<SG_Frame> frame;
    {
        BI_BinIn in(UT_asBytes(buffer), "Logs/conditional_in.log");
        // The parser logs a fault, and the commands before it are still worth seeing.
        std::ignore = BI_BinParser(in, m_state).readCommand(frame, 0.0);
    }

    BI_ConditionalPrintVisitor inner(m_state);
    inner.m_depth = m_depth + 1;
    inner.m_buffersDecoded = m_buffersDecoded + 1;
    for (const auto& command : static_cast<SG_UpdateFrame&>(*frame).getUpdates())
        inner.printUpdate(*command);
    m_buffersDecoded = inner.m_buffersDecoded;

    m_state.keepFrame(std::move(frame));
    return inner.getText();
}
