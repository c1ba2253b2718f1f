/*
 * Turns a scene into text by double dispatch: a field or PROTO accepts this visitor, and the
 * matching visit method writes it through print to printText, where the bytes go out. visitScene
 * writes PROTOs, then nodes, then routes; nodes recurse through printNode and the node-valued
 * fields. The indentation, the PROTO being written and the names already written steer the
 * recursion. The guards from nest, enterProto and enterNameSpace change them for one block and
 * restore them on every way out, so a guard must be kept in a named variable.
 */
#include "general/scenegraph/text/SG_PrintVisitor.h"

#include "general/os/OS_Debug.h"
#include "general/scenegraph/commands/SG_UpdateNode.h"
#include "general/util/UT_Text.h"

#include <charconv>

namespace {

// How many values of a list go on one line.
constexpr size_t kPixelsPerLine = 40;
constexpr size_t kBoolsPerLine = 10;
constexpr size_t kIntegersPerLine = 30;
constexpr size_t kTimesPerLine = 10;
// Counts elements, not numbers: a line of an MFVec3f holds eight vectors, which are 24 numbers.
constexpr int kFloatElementsPerLine = 8;

// Hides the noise of a float widened to double: 0.1f is written as 0.1, and 1234567 becomes
// 1.23457e+06.
constexpr int kSignificantDigits = 6;

// 16 MiB. This bounds repeats of shared nodes, not the output: a node written for the first time
// is written in full at any length.
constexpr size_t kMaxBytesWithRepeats = size_t{16} << 20;

} // namespace

SG_PrintVisitor::SG_PrintVisitor() : m_writesToMemory(true) {}

SG_PrintVisitor::SG_PrintVisitor(std::FILE* stream) : m_stream(stream) {}

// m_stream borrows the file that m_file owns, which works because m_file is declared, and so
// initialized, first. If the file cannot be opened, m_stream is null and printText merely counts.
SG_PrintVisitor::SG_PrintVisitor(const std::string& path)
    : m_file(OS_fopen(path, "w")), m_stream(m_file.get())
{
    if (!m_file)
        OS_LOG_WARNING(nullptr, "Could not open output file %s", path.c_str());
}

void SG_PrintVisitor::flush()
{
    if (m_stream)
        std::fflush(m_stream);
}

void SG_PrintVisitor::printText(std::string_view text)
{
    // Counted even when nothing is written, since mayPrintFields measures the output by this
    // number.
    m_writtenBytes += text.size();
    if (m_stream)
        OS_write(m_stream, text);
    if (!m_writesToMemory)
        return;
    try {
        m_text += text;
    } catch (const std::bad_alloc&) {
        // The swap gives the memory back, which clear() need not do. From here on nothing is
        // collected, so getText returns an empty string and not a text with a gap.
        std::string().swap(m_text);
        m_writesToMemory = false;
        OS_LOG_ERROR("Printer", "no memory for output buffer");
    }
}

void SG_PrintVisitor::printPiece(int value)
{
    printText(std::to_string(value));
}

void SG_PrintVisitor::printPiece(double value)
{
    // Ample room: six digits with sign, point and exponent, as in "-1.23457e-308", take 13
    // characters. to_chars ignores the locale, so the decimal point stays a point.
    std::array<char, 32> digits;
    const auto end =
        std::to_chars(digits.begin(), digits.end(), value, std::chars_format::general, kSignificantDigits)
            .ptr;
    printText({digits.begin(), end});
}

void SG_PrintVisitor::indent()
{
    printText(std::string(static_cast<size_t>(m_indentation), ' '));
}

// Puts a backslash before quotes and backslashes, the two characters that SG_Tokenizer::readString
// would otherwise take as markup: a"b is written as "a\"b". The indentation of continued lines
// goes inside the quotes.
void SG_PrintVisitor::printString(std::string_view text, bool continued)
{
    std::string quoted = "\"";
    for (const char character : text.substr(0, text.find('\0'))) {
        if (character == '"' || character == '\\')
            quoted += '\\';
        quoted += character;
        if (character == '\n' && continued)
            quoted.append(static_cast<size_t>(m_indentation) + kIndentStep, ' ');
    }
    print(quoted, "\" ");
}

// visitScene calls this. Nodes printed without it share names and the byte count with what the
// same printer wrote before.
void SG_PrintVisitor::beginScene()
{
    clearDEFs();
    m_writtenShared.clear();
    m_writtenBytes = 0;
    m_isAbridged = false;
}

bool SG_PrintVisitor::mayPrintFields(const SG_Node& node)
{
    // A node with one owner is not recorded. A shared one is inserted at its first printing, so
    // that call yields false here and later ones yield true.
    const bool isRepeat = node.getOwners().size() > 1 && !m_writtenShared.insert(&node).second;
    if (!isRepeat || m_writtenBytes < kMaxBytesWithRepeats)
        return true;
    // The exchange lets the error through once per scene, however many nodes are left empty.
    if (!std::exchange(m_isAbridged, true))
        OS_LOG_ERROR("Printer",
                     "the output is too long: nodes that are repeated are left empty from here on");
    return false;
}

SG_Field* SG_PrintVisitor::getPrintableField(const SG_Node& node, int index)
{
    SG_Field* field = node.getField(index);
    if (!field)
        OS_LOG_WARNING("Printer", "NULL field #%d", index);
    return field;
}

std::string_view SG_PrintVisitor::getDeclaredTypeName(const SG_Field& field)
{
    return OS_trim(field.getTypeName());
}

// The nodes of a PROTO body hang under the "children" field of its root node.
std::span<SG_Node* const> SG_PrintVisitor::getBodyNodes(const SG_Scene& body)
{
    const SG_Node* root = body.getRootNode();
    return SG_getHeldNodes(root ? root->getFieldAs<SG_MFNode>("children") : nullptr);
}

bool SG_PrintVisitor::isSceneReplacement(const SG_Node& node)
{
    // The first letter of the action decides, and it must be a capital S. An "Update" without an
    // action field is no scene replacement.
    const auto* action = node.getTypeName() == "Update" ? node.getFieldAs<SG_SFString>("action") : nullptr;
    return action && action->getValue().starts_with('S');
}

bool SG_PrintVisitor::isPrintable(const SG_Route& route)
{
    return route.isConnected() && route.getSrcNode() && route.getDstNode();
}

const SG_Field* SG_PrintVisitor::findInterfaceField(const SG_Field& field) const
{
    return m_proto ? m_proto->findInterfaceField(&field) : nullptr;
}

// Inside a PROTO this is null for every field, so the "node" field is then written like any other.
SG_Scene* SG_PrintVisitor::findCarriedScene(const SG_Field& field) const
{
    if (m_proto || field.getName() != "node")
        return nullptr;
    const auto* command = dynamic_cast<const SG_UpdateNode*>(field.getContainer());
    return command && isSceneReplacement(*command) ? command->getScene() : nullptr;
}

void SG_PrintVisitor::printNode(SG_Node& node)
{
    // The names written so far belong to the scene that is being replaced, so a USE must not refer
    // to them.
    if (isSceneReplacement(node))
        clearDEFs();
    if (const std::string& name = node.getDEFName(); !name.empty()) {
        // The node is compared, not just the name: when another node bears the same name, it is
        // written with a DEF of its own and takes over the entry.
        if (m_writtenDEFs.get(name).get() == &node)
            return print("USE ", name, "\n");
        // Entered before the body is written, so a named node that is reached again from within
        // itself becomes a USE and the recursion ends.
        m_writtenDEFs.put(name, &node);
        print("DEF ", name, " ");
    }
    print(node.getTypeName(), " {\n");
    // A node that may not be printed keeps its type and braces, so the text stays well formed.
    if (mayPrintFields(node))
        printNodeBody(node);
    printIndented("}\n");
}

void SG_PrintVisitor::printNodeBody(SG_Node& node)
{
    const auto nested = nest();
    if (node.getTypeName() == "Script")
        printScriptFields(node);
    else
        printFields(node, node.getFieldCount());
}

void SG_PrintVisitor::printFields(const SG_Node& node, int count)
{
    for (int index = 0; index < count; ++index)
        if (SG_Field* field = getPrintableField(node, index))
            printField(*field);
}

// The order of the cases matters. A field mapped to the PROTO's interface is written as "IS"
// whatever its value, a carried scene replaces the "node" field, and of the rest those with
// default values are left out.
void SG_PrintVisitor::printField(SG_Field& field)
{
    if (const SG_Field* interfaceField = findInterfaceField(field)) {
        printIndented(field.getName(), " IS ", interfaceField->getName(), "\n");
    } else if (SG_Scene* scene = findCarriedScene(field)) {
        printIndented(field.getName(), " ");
        // PROTOs come before the nodes that may use them, as in visitScene.
        printProtos(*scene);
        scene->getRootField().accept(*this);
    } else if (!field.isDefault()) {
        printIndented(field.getName(), " ");
        field.accept(*this);
    }
}

// Fields from index kScriptOwnFields, which is 3, are the ones the script declares; each is
// written with scope, type and name, even with a default value. Fields 0 to 2 follow as ordinary
// fields.
void SG_PrintVisitor::printScriptFields(SG_Node& script)
{
    for (int index = kScriptOwnFields; index < script.getFieldCount(); ++index) {
        SG_Field* field = getPrintableField(script, index);
        if (!field)
            continue;
        printIndented(field->getScopeName(), " ", getDeclaredTypeName(*field), " ", field->getName(), " ");
        if (const SG_Field* interfaceField = findInterfaceField(*field))
            printIndented("IS ", interfaceField->getName(), "\n");
        else if (SG_hasValue(field->getScope()))
            field->accept(*this);
        else
            print("\n");
    }
    // The minimum keeps a script with fewer than three fields from being asked for fields it does
    // not have.
    printFields(script, std::min(kScriptOwnFields, script.getFieldCount()));
}

void SG_PrintVisitor::visitSFBool(SG_SFBool& field)
{
    print(field.getValue() ? "TRUE\n" : "FALSE\n");
}

void SG_PrintVisitor::visitSFFloat(SG_SFFloat& field)
{
    print(field.getValue(), "\n");
}

void SG_PrintVisitor::visitSFInt32(SG_SFInt32& field)
{
    print(field.getValue(), "\n");
}

void SG_PrintVisitor::visitSFTime(SG_SFTime& field)
{
    print(field.getValue(), "\n");
}

// Separates the values by blanks and ends the line after the last: 1, 0.5, 0 gives "1 0.5 0". An
// empty span writes nothing, not even the line end.
void SG_PrintVisitor::printFloats(std::span<const float> values)
{
    for (size_t i = 0; i < values.size(); ++i)
        print(values[i], i + 1 < values.size() ? " " : "\n");
}

void SG_PrintVisitor::visitSFColor(SG_SFColor& field)
{
    printFloats(field.getValue());
}

void SG_PrintVisitor::visitSFRotation(SG_SFRotation& field)
{
    printFloats(field.getValue());
}

void SG_PrintVisitor::visitSFVec2f(SG_SFVec2f& field)
{
    printFloats(field.getValue());
}

void SG_PrintVisitor::visitSFVec3f(SG_SFVec3f& field)
{
    printFloats(field.getValue());
}

void SG_PrintVisitor::visitSFString(SG_SFString& field)
{
    printString(field.getValue(), false);
    print("\n");
}

void SG_PrintVisitor::breakLine()
{
    print("\n");
    indent();
}

// Writes the size and then one hexadecimal number per pixel. The pixel data must hold width *
// height * components bytes, since the iterator runs on without a check.
void SG_PrintVisitor::visitSFImage(SG_SFImage& field)
{
    const SG_SFImage::Value& image = field.getValue();
    print(image.width, " ", image.height, " ", image.components);
    breakLine();
    auto byte = image.pixels.begin();
    // Widened before multiplying, so that a large image does not overflow an int.
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    for (size_t number = 1; number <= count; ++number) {
        uint32_t pixel = 0;
        // The first component ends up highest: the bytes FF, 80, 00 give 0xFF8000. A pixel of one
        // component, 7F, is padded to 0x00007F.
        for (int component = 0; component < image.components; ++component)
            pixel = pixel << 8 | *byte++;
        print(UT_format("0x%06X ", pixel));
        if (number % kPixelsPerLine == 0)
            breakLine();
    }
    print("\n");
}

void SG_PrintVisitor::printNodeOrNull(SG_Node* node)
{
    if (node)
        printNode(*node);
    else
        print("NULL\n");
}

void SG_PrintVisitor::visitSFNode(SG_SFNode& field)
{
    printNodeOrNull(field.getValue());
}

void SG_PrintVisitor::visitMFNode(SG_MFNode& field)
{
    if (field.getCount() == 0)
        return print("[]\n");
    print("[\n");
    // By index: a subclass decodes the commands in a node while it prints them.
    for (int index = 0; index < field.getCount(); ++index) {
        const auto nested = nest();
        indent();
        printNodeOrNull(field.getNode(index));
    }
    printIndented("]\n");
}

void SG_PrintVisitor::visitMFBool(SG_MFBool& field)
{
    if (field.getCount() == 0)
        return print("[]\n");
    print("[ ");
    // Counting from 1 puts the break after the tenth value, not before the first.
    for (size_t number = 1; const uint8_t value : field.getValues()) {
        print(value ? "TRUE " : "FALSE ");
        if (number++ % kBoolsPerLine == 0)
            breakLine();
    }
    print("]\n");
}

template <typename T>
void SG_PrintVisitor::printScalarList(std::span<const T> values, size_t valuesPerLine)
{
    if (values.empty())
        return print("[]\n");
    print("[ ");
    // Stops before the last value, which is written apart so that neither comma nor line break
    // follows it: 1, 2, 3 gives "[ 1, 2, 3 ]".
    for (size_t number = 1; number < values.size(); ++number) {
        print(values[number - 1], ", ");
        if (number % valuesPerLine == 0)
            breakLine();
    }
    print(values.back(), " ]\n");
}

void SG_PrintVisitor::visitMFInt32(SG_MFInt32& field)
{
    printScalarList(field.getValues(), kIntegersPerLine);
}

void SG_PrintVisitor::visitMFTime(SG_MFTime& field)
{
    printScalarList(field.getValues(), kTimesPerLine);
}

// Commas part the elements and blanks the components: two 2D vectors give "[ 0 0, 1 1 ]". The line
// breaks after the comma, before the ninth element.
void SG_PrintVisitor::printFloatList(const SG_MFFltVector& field)
{
    if (field.getCount() == 0)
        return print("[]\n");
    print("[");
    for (int index = 0; index < field.getCount(); ++index) {
        if (index > 0)
            print(",");
        if (index > 0 && index % kFloatElementsPerLine == 0)
            breakLine();
        for (const float component : field.getElement(index))
            print(" ", component);
    }
    print(" ]\n");
}

void SG_PrintVisitor::visitMFFloat(SG_MFFloat& field)
{
    printFloatList(field);
}

void SG_PrintVisitor::visitMFVec2f(SG_MFVec2f& field)
{
    printFloatList(field);
}

void SG_PrintVisitor::visitMFVec3f(SG_MFVec3f& field)
{
    printFloatList(field);
}

void SG_PrintVisitor::visitMFRotation(SG_MFRotation& field)
{
    printFloatList(field);
}

void SG_PrintVisitor::visitMFColor(SG_MFColor& field)
{
    printFloatList(field);
}

void SG_PrintVisitor::visitMFString(SG_MFString& field)
{
    if (field.getCount() == 0)
        return print("[]\n");
    print("[ ");
    for (const auto& text : field.getValues()) {
        // A missing text is written as "", so the list keeps its length. Line ends within the
        // texts of a script list are followed by indentation.
        printString(text ? *text : std::string_view(), field.getKind() == SG_Type::kMFScript);
        breakLine();
        print("     ");
    }
    print("]\n");
}

void SG_PrintVisitor::printRoute(const SG_Route& route)
{
    if (isPrintable(route))
        print("ROUTE ", route.getSrcNodeName(), ".", route.getSrcFieldName(), " TO ", route.getDstNodeName(),
              ".", route.getDstFieldName(), "\n");
}

// An unprintable route must not get its DEF either, or the name would stand before whatever is
// written next.
void SG_PrintVisitor::visitRoute(SG_Route& route)
{
    if (isPrintable(route) && !route.getDEFName().empty())
        print("DEF ", route.getDEFName(), " ");
    printRoute(route);
}

void SG_PrintVisitor::visitRouteList(SG_Route* first)
{
    for (SG_Route* route = first; route; route = route->getNext())
        visitRoute(*route);
}

void SG_PrintVisitor::visitScene(SG_Scene& scene)
{
    beginScene();
    printProtos(scene);
    scene.getRootField().accept(*this);
    // Routes refer to nodes by name, so they follow the nodes that define those names.
    visitRouteList(scene.getRoutes());
    // Makes the output complete while the printer, and with it the file, is still open.
    flush();
}

void SG_PrintVisitor::printProtos(const SG_Scene& scene)
{
    std::vector<std::string> names = scene.getProtoTable()->keys();
    // Sorted before writing, so the order in which the table lists its keys does not decide the
    // output.
    SG_SortProtoNames(names, *scene.getProtoTable());
    for (const std::string& name : names)
        if (SG_Proto* proto = scene.findProto(name))
            proto->accept(*this);
}

void SG_PrintVisitor::visitProto(SG_Proto& proto)
{
    // Until this method returns, findInterfaceField looks in this PROTO. The guard then brings
    // back the outer one, so PROTOs can be declared within bodies.
    const auto inProto = enterProto(proto);
    indent();
    if (proto.getTypeName().empty())
        return;
    print(proto.isExtern() ? "EXTERNPROTO " : "PROTO ", proto.getTypeName(), " [\n");
    printInterface(proto);
    printIndented("]\n");
    indent();
    // An EXTERNPROTO has a list of URLs where a PROTO has its body.
    if (proto.isExtern())
        return proto.getUrl().accept(*this);

    print("{ \n");
    {
        const auto nested = nest();
        printProtoBody(proto.getBodyScene());
    }
    printIndented("}\n");
}

void SG_PrintVisitor::printInterface(SG_Proto& proto)
{
    const auto nested = nest();
    for (int index = 0; index < proto.getFieldCount(); ++index) {
        SG_Field* field = getPrintableField(proto, index);
        if (!field)
            continue;
        printIndented(field->getScopeName(), " ", field->getTypeName(), " ", field->getName(), " ");
        // An EXTERNPROTO declares types and names without values, as does an interface field whose
        // scope has none.
        if (!proto.isExtern() && SG_hasValue(field->getScope()))
            field->accept(*this);
        else
            print("\n");
        printAnnotation(proto.getAnnotation(index));
    }
}

// Writes the comment that SG_Tokenizer::scanAnnotations reads back, ending for instance in "%a=1
// %b=[0.000000,1.000000]". Bounds without a category are not written.
void SG_PrintVisitor::printAnnotation(const SG_ProtoAnnotation& annotation)
{
    if (annotation.quantCategory == 0 && annotation.animCategory == 0)
        return;
    printIndented("# ");
    if (annotation.quantCategory != 0)
        print("%q=", annotation.quantCategory, " ");
    // The bits follow for this category alone, after one blank, which is just what
    // readQuantization expects.
    if (annotation.quantCategory == SG_ProtoAnnotation::kLinearScalar)
        print(annotation.quantBits, " ");
    if (annotation.animCategory != 0)
        print("%a=", annotation.animCategory, " ");
    // UT_format takes a format, so the percent sign is doubled here; print writes its pieces as
    // they are.
    print(UT_format("%%b=[%f,%f]\n", annotation.minValue, annotation.maxValue));
}

void SG_PrintVisitor::printProtoBody(SG_Scene& body)
{
    // A body has names of its own: a node "A" in it gets a DEF even if an outer "A" was written,
    // and the outer names hold again afterwards.
    const auto ownNames = enterNameSpace();
    printProtos(body);
    for (SG_Node* node : getBodyNodes(body)) {
        indent();
        printNodeOrNull(node);
    }
    visitRouteList(body.getRoutes());
}
