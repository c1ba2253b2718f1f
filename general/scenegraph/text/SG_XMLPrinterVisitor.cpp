#include "general/scenegraph/text/SG_XMLPrinterVisitor.h"

namespace {

constexpr double kTimeScale = 0.001;

} // namespace

SG_XMLPrinterVisitor::SG_XMLPrinterVisitor(const std::string& path) : SG_PrintVisitor(path)
{
    writeHeader();
}

SG_XMLPrinterVisitor::~SG_XMLPrinterVisitor()
{
    print("</scene-dump>\n");
}

void SG_XMLPrinterVisitor::writeHeader()
{
    print("<?xml version=\"1.0\"?>\n<scene-dump version=\"1\">\n");
}

void SG_XMLPrinterVisitor::dumpScene(SG_Scene& scene, double time)
{
    beginScene();
    printProtos(scene);
    const auto nested = nest();
    printIndented("<timestamp reference-value=\"0\"> ", time * kTimeScale, "  </timestamp>\n");
    printIndented("<scene>");
    scene.getRootField().accept(*this);
    closeSceneWithRoutes(scene);
    flush();
}

void SG_XMLPrinterVisitor::closeSceneWithRoutes(const SG_Scene& scene)
{
    printIndented("</scene>\n");
    printIndented("<routes>\n");
    visitRouteList(scene.getRoutes());
    printIndented("</routes>\n\n");
}

void SG_XMLPrinterVisitor::visitScene(SG_Scene&) {}

void SG_XMLPrinterVisitor::printNode(SG_Node& node)
{
    if (isSceneReplacement(node))
        clearDEFs();
    const auto nested = nest();
    print("\n");
    printIndented("<node name=\"", node.getTypeName(), "\" type=\" \"");

    const std::string& name = node.getDEFName();
    if (!name.empty() && getWrittenDEFs().get(name)) {
        print(" use-id = \"", name, "\">\n");
    } else {
        if (!name.empty()) {
            getWrittenDEFs().put(name, &node);
            print(" instance-id=\"", name, "\"");
        }
        print(">\n");
        if (mayPrintFields(node))
            printFieldElements(node);
    }
    printIndented("</node>\n");
}

void SG_XMLPrinterVisitor::printFieldElements(SG_Node& node)
{
    const auto nested = nest();
    if (node.getTypeName() == "Script")
        return printScriptFields(node);

    for (int index = 0; index < node.getFieldCount(); ++index) {
        SG_Field* field = getPrintableField(node, index);
        if (!field)
            continue;
        if (findInterfaceField(*field)) {
            printFieldElement(*field, [] {});
        } else if (SG_Scene* scene = findCarriedScene(*field)) {
            printFieldElement(*field, [&] {
                printProtos(*scene);
                scene->getRootField().accept(*this);
            });
        } else if (!field->isDefault()) {
            printFieldElement(*field, [&] { field->accept(*this); });
        }
    }
}

template <typename PrintValue>
void SG_XMLPrinterVisitor::printFieldElement(const SG_Field& field, PrintValue printValue)
{
    printIndented("<field name=\"", field.getName(), "\" def-id=\"", field.getIndex(), "\"> ");
    printValue();
    printIndented("</field>\n");
}

void SG_XMLPrinterVisitor::printScriptFields(SG_Node& script)
{
    for (int index = kScriptOwnFields; index < script.getFieldCount(); ++index) {
        SG_Field* field = getPrintableField(script, index);
        if (!field || field->isDefault())
            continue;
        printIndented("<field name=\"", field->getName(), "\" type=\"", getDeclaredTypeName(*field),
                      "\" scope=\"", field->getScopeName(), "\" def-id=\"", index, "\"> ");
        if (field->getScope() == SG_Scope::kField)
            field->accept(*this);
        printIndented("</field>\n");
    }
    for (int index = 0; index < kScriptOwnFields; ++index)
        if (SG_Field* field = script.getField(index); field && !field->isDefault())
            printFieldElement(*field, [&] { field->accept(*this); });
}

void SG_XMLPrinterVisitor::printNodeOrNull(SG_Node* node)
{
    if (node)
        printNode(*node);
    else
        print("<node> NULL </node>\n");
}

void SG_XMLPrinterVisitor::visitSFNode(SG_SFNode& field)
{
    printNodeOrNull(field.getValue());
}

/// `printElement(index)` writes what stands between the tags.
template <typename PrintElement>
void SG_XMLPrinterVisitor::printElements(const SG_MField& field, PrintElement printElement)
{
    if (field.getCount() == 0)
        return;
    const auto nested = nest();
    print("\n");
    for (int index = 0; index < field.getCount(); ++index) {
        printIndented("<indexed-value index=\"", index, "\">");
        printElement(index);
        print("</indexed-value>\n");
    }
}

void SG_XMLPrinterVisitor::visitMFBool(SG_MFBool& field)
{
    printElements(field, [&](int index) { print(*field.getValuePointer(index) ? " TRUE " : " FALSE "); });
}

void SG_XMLPrinterVisitor::visitMFInt32(SG_MFInt32& field)
{
    printElements(field, [&](int index) { print(*field.getValuePointer(index)); });
}

void SG_XMLPrinterVisitor::visitMFTime(SG_MFTime& field)
{
    printElements(field, [&](int index) { print(" ", *field.getValuePointer(index), " "); });
}

void SG_XMLPrinterVisitor::visitMFString(SG_MFString& field)
{
    printElements(field, [&](int index) {
        const std::string* text = field.getString(index);
        printString(text ? *text : std::string_view(), false);
    });
}

void SG_XMLPrinterVisitor::visitMFNode(SG_MFNode& field)
{
    printElements(field, [&](int index) {
        printNodeOrNull(field.getNode(index));
        indent();
    });
}

void SG_XMLPrinterVisitor::printFloatElements(const SG_MFFltVector& field)
{
    printElements(field, [&](int index) {
        for (const float component : field.getElement(index))
            print(component, " ");
        indent();
    });
}

void SG_XMLPrinterVisitor::visitMFFloat(SG_MFFloat& field)
{
    printFloatElements(field);
}

void SG_XMLPrinterVisitor::visitMFVec2f(SG_MFVec2f& field)
{
    printFloatElements(field);
}

void SG_XMLPrinterVisitor::visitMFVec3f(SG_MFVec3f& field)
{
    printFloatElements(field);
}

void SG_XMLPrinterVisitor::visitMFRotation(SG_MFRotation& field)
{
    printFloatElements(field);
}

void SG_XMLPrinterVisitor::visitMFColor(SG_MFColor& field)
{
    printFloatElements(field);
}

void SG_XMLPrinterVisitor::visitRoute(SG_Route& route)
{
    if (!isPrintable(route))
        return;
    const auto nested = nest();
    printIndented("<route id=\"", route.getDEFName().empty() ? " " : route.getDEFName(), "\"");
    print(" src-node=\"", route.getSrcNodeName(), "\" src-field=\"", route.getSrcFieldName(), "\"");
    print(" dst-nodes=\"", route.getDstNodeName(), "\" dst-fields=\"", route.getDstFieldName(), "\"/\n>");
}

void SG_XMLPrinterVisitor::visitProto(SG_Proto& proto)
{
    const auto inProto = enterProto(proto);
    indent();
    if (proto.getTypeName().empty())
        return;
    printInterfaceElement(proto);
    printProtoBody(proto.getBodyScene());
}

void SG_XMLPrinterVisitor::printInterfaceElement(const SG_Proto& proto)
{
    const auto inScene = nest();
    printIndented("<node name=\"", proto.getTypeName(), "\" type=\"PROTO\">\n");
    for (int index = 0; index < proto.getFieldCount(); ++index) {
        SG_Field* field = proto.getField(index);
        if (!field)
            continue;
        const auto inNode = nest();
        printIndented("<field name =\"", field->getName(), "\" def-id=\"", index, "\">");
        if (SG_hasValue(field->getScope()))
            field->accept(*this);
        printIndented("</field>\n");
    }
    printIndented("</node>\n");
}

void SG_XMLPrinterVisitor::printProtoBody(SG_Scene& body)
{
    const auto ownNames = enterNameSpace();
    printProtos(body);
    const auto nested = nest();
    printIndented("<timestamp reference-value=\" \">  </timestamp>\n");
    printIndented("<scene>\n");
    for (SG_Node* node : getBodyNodes(body))
        printNodeOrNull(node);
    closeSceneWithRoutes(body);
}
