/*
 * Lets a parser fill fields by double dispatch: a field that accepts this visitor calls the method
 * for its own type, which takes the value from the parser. The visitor has no state but the
 * reference to that parser, so the place reached in the text is kept there, and fields must be
 * visited in the order in which their values stand in the text.
 */
#pragma once

#include "general/scenegraph/SG_Visitor.h"

class SG_Parser;

/// Fills each field that it visits with a value read from the parser.
class SG_ParserVisitor final : public SG_Visitor {
public:
    explicit SG_ParserVisitor(SG_Parser& parser) : m_parser(parser) {}

    void visitSFBool(SG_SFBool& field) override;
    void visitSFColor(SG_SFColor& field) override;
    void visitSFFloat(SG_SFFloat& field) override;
    void visitSFInt32(SG_SFInt32& field) override;
    void visitSFImage(SG_SFImage& field) override;
    void visitSFNode(SG_SFNode& field) override;
    void visitSFRotation(SG_SFRotation& field) override;
    void visitSFString(SG_SFString& field) override;
    void visitSFTime(SG_SFTime& field) override;
    void visitSFVec2f(SG_SFVec2f& field) override;
    void visitSFVec3f(SG_SFVec3f& field) override;

    void visitMFBool(SG_MFBool& field) override;
    void visitMFInt32(SG_MFInt32& field) override;
    void visitMFFloat(SG_MFFloat& field) override;
    void visitMFNode(SG_MFNode& field) override;
    void visitMFString(SG_MFString& field) override;
    void visitMFTime(SG_MFTime& field) override;
    void visitMFVec2f(SG_MFVec2f& field) override;
    void visitMFVec3f(SG_MFVec3f& field) override;
    void visitMFRotation(SG_MFRotation& field) override;
    void visitMFColor(SG_MFColor& field) override;

    /// These four read nothing and warn.
    void visitRoute(SG_Route& route) override;
    void visitRouteList(SG_Route* first) override;
    void visitScene(SG_Scene& scene) override;
    void visitProto(SG_Proto& proto) override;

private:
    // Not owned: the parser must outlive the visitor.
    SG_Parser& m_parser;
};
