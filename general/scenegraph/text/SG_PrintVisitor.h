#pragma once

#include "general/os/OS_File.h"
#include "general/scenegraph/SG_Proto.h"
#include "general/scenegraph/SG_Visitor.h"

#include <unordered_set>

class SG_UpdateNode;

/// Writes scenes, nodes, values, routes and commands in the text scene format, to a file, to a
/// stream or into memory. It remembers the DEF names it has written, and writes USE for them until
/// the next scene. One thread at a time.
class SG_PrintVisitor : public SG_Visitor {
public:
    /// Writes into memory; see `getText`.
    SG_PrintVisitor();

    /// Writes to a stream that the caller owns.
    explicit SG_PrintVisitor(std::FILE* stream);

    /// Writes to a new file, or, with a warning, nowhere.
    explicit SG_PrintVisitor(const std::string& path);

    [[nodiscard]] const std::string& getText() const { return m_text; }

    /// Hands what the stream has buffered to the system.
    void flush();

    void printText(std::string_view text);
    void indent();

    /// Writes the text up to its first NUL, quoted and followed by a blank. With `continued`, its
    /// further lines are indented.
    void printString(std::string_view text, bool continued);

    virtual void printNode(SG_Node& node);
    virtual void printScriptFields(SG_Node& script);
    virtual void printProtoBody(SG_Scene& body);

    /// Without the route's DEF name.
    void printRoute(const SG_Route& route);

    void clearDEFs() { m_writtenDEFs.clear(); }

    /// Fills "ID" and "value" from what the command addresses and carries, so that `printNode` writes
    /// an "Update" block that stands by itself.
    static void preprocessUpdate(SG_UpdateNode& command);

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

    void visitRoute(SG_Route& route) override;
    void visitRouteList(SG_Route* first) override;
    void visitScene(SG_Scene& scene) override;
    void visitProto(SG_Proto& proto) override;

protected:
    /// Gives a member another value until the end of the block.
    template <typename T>
    class Override {
    public:
        Override(T& member, T value) : m_member(member), m_saved(std::exchange(member, std::move(value))) {}
        Override(const Override&) = delete;
        Override& operator=(const Override&) = delete;
        ~Override() { m_member = std::move(m_saved); }

    private:
        T& m_member;
        T m_saved;
    };

    static constexpr int kIndentStep = 4;
    static constexpr int kScriptOwnFields = 3;

    [[nodiscard]] Override<int> nest() { return {m_indentation, m_indentation + kIndentStep}; }
    [[nodiscard]] Override<const SG_Proto*> enterProto(const SG_Proto& proto) { return {m_proto, &proto}; }
    [[nodiscard]] Override<SG_DEFTable> enterNameSpace() { return {m_writtenDEFs, SG_DEFTable()}; }
    [[nodiscard]] SG_DEFTable& getWrittenDEFs() { return m_writtenDEFs; }

    /// Writes texts, integers and, as "%g" does in the C locale, floats.
    template <typename... Pieces>
    void print(const Pieces&... pieces)
    {
        (printPiece(pieces), ...);
    }

    /// `print` after the indentation.
    template <typename... Pieces>
    void printIndented(const Pieces&... pieces)
    {
        indent();
        print(pieces...);
    }

    /// Forgets what has been written, at the start of a scene.
    void beginScene();

    /// A shared node is written in full wherever no name stands for it, and a small scene can have 2^60 such
    /// places. So once the output is very long, this is false for a node that has been written before.
    [[nodiscard]] bool mayPrintFields(const SG_Node& node);

    /// The node's field, or null with a warning.
    [[nodiscard]] static SG_Field* getPrintableField(const SG_Node& node, int index);
    [[nodiscard]] static std::string_view getDeclaredTypeName(const SG_Field& field);
    [[nodiscard]] static std::span<SG_Node* const> getBodyNodes(const SG_Scene& body);
    [[nodiscard]] static bool isSceneReplacement(const SG_Node& node);
    [[nodiscard]] static bool isPrintable(const SG_Route& route);

    /// The interface field that the PROTO being written maps the field to, or null.
    [[nodiscard]] const SG_Field* findInterfaceField(const SG_Field& field) const;

    /// The scene to write in place of the "node" of a scene replacement; null for any other field.
    [[nodiscard]] SG_Scene* findCarriedScene(const SG_Field& field) const;

    void printProtos(const SG_Scene& scene);

private:
    void printPiece(std::string_view text) { printText(text); }
    void printPiece(int value);
    void printPiece(double value);

    void breakLine();
    void printNodeOrNull(SG_Node* node);
    void printNodeBody(SG_Node& node);
    void printFields(const SG_Node& node, int count);
    void printField(SG_Field& field);
    void printFloats(std::span<const float> values);
    void printFloatList(const SG_MFFltVector& field);
    template <typename T>
    void printScalarList(std::span<const T> values, size_t valuesPerLine);
    void printInterface(SG_Proto& proto);
    void printAnnotation(const SG_ProtoAnnotation& annotation);

    OS_File m_file;
    std::FILE* m_stream = nullptr;
    std::string m_text;
    bool m_writesToMemory = false;
    int m_indentation = 0;
    const SG_Proto* m_proto = nullptr;
    SG_DEFTable m_writtenDEFs;
    std::unordered_set<const SG_Node*> m_writtenShared;
    size_t m_writtenBytes = 0;
    bool m_isAbridged = false;
};
