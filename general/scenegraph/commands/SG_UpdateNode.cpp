/*
 * Supplies what the command node's inline accessors rely on: the field table, the step from
 * seconds to milliseconds, the check of its weak targets and the release of what it carries.
 */
#include "general/scenegraph/commands/SG_UpdateNode.h"

namespace {

using enum SG_Scope;
using enum SG_Type;

// The order is fixed: the accessors in the header fetch by position, from 0 for "action" to 9 for
// "value".
constexpr SG_FieldDeclaration kFields[] = {
    {kExposedField, kSFString, "action", ""}, {kExposedField, kSFString, "what", ""},
    {kExposedField, kSFTime, "time"},         {kExposedField, kSFTime, "timeStamp"},
    {kExposedField, kSFBool, "absoluteTime"}, {kExposedField, kSFInt32, "position"},
    {kExposedField, kSFNode, "node"},         {kExposedField, kSFString, "url", ""},
    {kExposedField, kSFString, "ID", ""},     {kExposedField, kSFString, "value", ""},
};

constexpr double kMillisecondsPerSecond = 1000;

} // namespace

SG_UpdateNode::SG_UpdateNode() : SG_PseudoNode("Update", kFields) {}

void SG_UpdateNode::deriveTime()
{
    // A time stamp of 1.5 gives 1500. The setter clears the mark, so a second call changes
    // nothing.
    if (time().isDefault())
        time().setValue(timeStamp().getValue() * kMillisecondsPerSecond);
}

bool SG_UpdateNode::hasLostTarget() const
{
    return m_targetNode.isExpired() || m_targetField.isExpired() || m_replacedField.isExpired();
}

void SG_UpdateNode::releaseContents()
{
    m_route.reset();
    m_valueField.reset();
    m_carriedScene.reset();
}

void SG_StripNewline(std::string& text)
{
    if (text.ends_with('\n'))
        text.pop_back();
}
