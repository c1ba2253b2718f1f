#pragma once

#include "general/scenegraph/text/SG_PrintVisitor.h"

/// Writes snapshots of scenes into one XML-like file, which the destructor completes. Values appear
/// as in the text format, nothing is escaped, and the route element is not well-formed.
class SG_XMLPrinterVisitor final : public SG_PrintVisitor {
public:
    explicit SG_XMLPrinterVisitor(const std::string& path);
    ~SG_XMLPrinterVisitor() override;

    /// Adds one self-contained snapshot, stamped with a thousandth of `time`.
    void dumpScene(SG_Scene& scene, double time);

    void printNode(SG_Node& node) override;
    void printScriptFields(SG_Node& script) override;
    void printProtoBody(SG_Scene& body) override;

    void visitSFNode(SG_SFNode& field) override;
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

    void visitRoute(SG_Route& route) override;

    /// Writes nothing: a snapshot needs a time.
    void visitScene(SG_Scene& scene) override;
    void visitProto(SG_Proto& proto) override;

private:
    void writeHeader();
    void printNodeOrNull(SG_Node* node);
    void printFieldElements(SG_Node& node);
    template <typename PrintValue>
    void printFieldElement(const SG_Field& field, PrintValue printValue);
    void printInterfaceElement(const SG_Proto& proto);
    void closeSceneWithRoutes(const SG_Scene& scene);
    void printFloatElements(const SG_MFFltVector& field);
    template <typename PrintElement>
    void printElements(const SG_MField& field, PrintElement printElement);
};
