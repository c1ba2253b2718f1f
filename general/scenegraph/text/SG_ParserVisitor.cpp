/*
 * Turns the parser's next tokens into a field's value, with the field's own type choosing how they
 * are read. SG_Parser::readField passes a visitor to the field's accept, and the visit method it
 * lands in calls back into the parser, which holds the position in the input. Single values are
 * set from what the parser returns, while images and lists are filled in by the parser itself.
 */
#include "general/scenegraph/text/SG_ParserVisitor.h"

#include "general/scenegraph/text/SG_Parser.h"
#include "general/scenegraph/text/SG_ParserLog.h"

namespace {

// Takes Size numbers whatever they turn out to be: readFloat reports a token that is no number,
// uses it up and gives 0. So "1 x 3" sets a three-component field to 1 0 3.
template <SG_Type Type, size_t Size>
void readVector(SG_Parser& parser, SG_SFVector<Type, Size>& field)
{
    std::array<float, Size> value;
    for (float& component : value)
        component = static_cast<float>(parser.readFloat());
    field.setValue(value);
}

} // namespace

void SG_ParserVisitor::visitSFBool(SG_SFBool& field)
{
    field.setValue(m_parser.readBool());
}

void SG_ParserVisitor::visitSFColor(SG_SFColor& field)
{
    readVector(m_parser, field);
}

void SG_ParserVisitor::visitSFFloat(SG_SFFloat& field)
{
    field.setValue(static_cast<float>(m_parser.readFloat()));
}

void SG_ParserVisitor::visitSFInt32(SG_SFInt32& field)
{
    field.setValue(m_parser.readInt());
}

void SG_ParserVisitor::visitSFImage(SG_SFImage& field)
{
    m_parser.readSFImage(field);
}

void SG_ParserVisitor::visitSFNode(SG_SFNode& field)
{
    // The reference that parseNode returns lasts until the end of this statement, so the node is
    // alive while setValue runs.
    field.setValue(m_parser.parseNode().get());
}

void SG_ParserVisitor::visitSFRotation(SG_SFRotation& field)
{
    readVector(m_parser, field);
}

void SG_ParserVisitor::visitSFString(SG_SFString& field)
{
    const auto text = m_parser.readSFString();
    // Null tells a missing string from an empty one, which arrives as "".
    field.setValue(text ? text->c_str() : nullptr);
}

void SG_ParserVisitor::visitSFTime(SG_SFTime& field)
{
    // Stays a double, unlike SFFloat, as a float would round a large time.
    field.setValue(m_parser.readFloat());
}

void SG_ParserVisitor::visitSFVec2f(SG_SFVec2f& field)
{
    readVector(m_parser, field);
}

void SG_ParserVisitor::visitSFVec3f(SG_SFVec3f& field)
{
    readVector(m_parser, field);
}

void SG_ParserVisitor::visitMFBool(SG_MFBool& field)
{
    m_parser.readMFBool(field);
    // Also reached after a syntax error or a list that ran out of room, since the reader just
    // returns then.
    field.pack();
}

void SG_ParserVisitor::visitMFInt32(SG_MFInt32& field)
{
    m_parser.readMFInt32(field);
    field.pack();
}

void SG_ParserVisitor::visitMFFloat(SG_MFFloat& field)
{
    m_parser.readMFFloat(field);
    field.pack();
}

void SG_ParserVisitor::visitMFNode(SG_MFNode& field)
{
    m_parser.readMFNode(field);
    field.pack();
}

void SG_ParserVisitor::visitMFString(SG_MFString& field)
{
    m_parser.readMFString(field);
    field.pack();
}

void SG_ParserVisitor::visitMFTime(SG_MFTime& field)
{
    m_parser.readMFTime(field);
    field.pack();
}

void SG_ParserVisitor::visitMFVec2f(SG_MFVec2f& field)
{
    m_parser.readMFVector(field);
    field.pack();
}

void SG_ParserVisitor::visitMFVec3f(SG_MFVec3f& field)
{
    m_parser.readMFVector(field);
    field.pack();
}

void SG_ParserVisitor::visitMFRotation(SG_MFRotation& field)
{
    // The field gives the number of floats per element, so one reader serves all the vector lists.
    // With four per rotation, "[0 1 0 1.57 1]" appends one element, and the fifth number is
    // reported as a syntax error.
    m_parser.readMFVector(field);
    field.pack();
}

void SG_ParserVisitor::visitMFColor(SG_MFColor& field)
{
    m_parser.readMFVector(field);
    field.pack();
}

// Takes no token, so the input stays where it was; the parser reads routes through parseRoute
// instead.
void SG_ParserVisitor::visitRoute(SG_Route&)
{
    SG_PARSE_WARNING("visitRoute should not be called\n");
}

void SG_ParserVisitor::visitRouteList(SG_Route*)
{
    SG_PARSE_WARNING("visitRouteList should not be called\n");
}

void SG_ParserVisitor::visitScene(SG_Scene&)
{
    SG_PARSE_WARNING("visitScene should not be called\n");
}

void SG_ParserVisitor::visitProto(SG_Proto&)
{
    SG_PARSE_WARNING("visitProto should not be called\n");
}
