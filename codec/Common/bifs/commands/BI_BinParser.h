#pragma once

#include "codec/Common/bifs/BI_StreamParser.h"
#include "codec/Common/bifs/coding/BI_QuantizationEnvironment.h"
#include "codec/Common/bifs/commands/BI_PredictiveMFDecoder.h"
#include "general/scenegraph/SG_Visitor.h"

/// Logs an error (category, format, arguments) and gives up the access unit.
#define BI_FAIL(...) (OS_LOG_ERROR(__VA_ARGS__), fail())

/// Reads the configuration, or one access unit, of a BIFS command stream (ISO/IEC 14496-1).
///
/// It is a visitor that fills what it visits. Commands are only collected: nothing in a presented scene
/// changes before their frame is applied, while the stream's state learns of each identifier at once.
/// The first fault ends the unit, and nothing is rolled back.
class BI_BinParser final : public BI_StreamParser, private SG_Visitor {
public:
    BI_BinParser(BI_BinIn& in, BI_UpdateState& state);

    /// BIFSConfig (version 1) or BIFSv2Config (2), into the state. It holds for the parsers made later.
    [[nodiscard]] bool readConfig(int version);

    /// CommandFrame, as an `SG_UpdateFrame`.
    [[nodiscard]] bool readCommand(std::unique_ptr<SG_Frame>& frames, double time);

    [[nodiscard]] bool read(std::unique_ptr<SG_Frame>& frames, double time, SG_Scene*) override
    {
        return readCommand(frames, time);
    }

private:
    static constexpr const char* kAssertion = "Assertion";
    static constexpr int kMaxNesting = 100;

    /// What the value being read belongs to. The default, apart from the node data type, holds for the
    /// values in commands and declarations, which are never quantised.
    struct Context {
        BI_FieldCoding coding;
        SG_Node* node = nullptr;
        const SG_Field* field = nullptr; ///< The list, while its elements are read.
        std::optional<int> indexBits;    ///< Of a list of indices, from its first element on.
        bool hasWarned = false;          ///< One warning stands for all the elements of a list.
    };

    struct NewNode {
        SG_NodeRef node;
        const BI_BinaryNodeTemplate* fields = nullptr;
    };

    struct RouteEndSyntax;

    void fail();

    /// Fails if the input has ended, and tells whether reading can go on.
    bool checkInput();

    /// A name up to its NUL. Fails with the message when there is no NUL.
    std::string readName(const char* failure);

    /// These fail, the first with one of its messages, and return null when there is none.
    SG_Node* requireNode(uint32_t id, const char* unknownId, const char* deadNode);
    const BI_BinaryNodeTemplate* requireTemplate(SG_Node* node);

    // BI_BinParserCommands.cpp
    void readInsertion(SG_UpdateNode& command);
    void readDeletion(SG_UpdateNode& command);
    void readReplacement(SG_UpdateNode& command);
    void readNodeInsertion(SG_UpdateNode& command);
    void readNodeReplacement(SG_UpdateNode& command);
    void readFieldReplacement(SG_UpdateNode& command);
    void readIndexedValue(SG_UpdateNode& command);
    void readRouteInsertion(SG_UpdateNode& command);
    void readRouteDeletion(SG_UpdateNode& command);
    void readRouteReplacement(SG_UpdateNode& command);
    void readSceneReplacement(SG_UpdateNode& command);
    SG_Node* readTargetNode();
    const BI_BinaryNodeTemplate* readTarget(SG_UpdateNode& command);
    BI_NDT readIndexedTarget(SG_UpdateNode& command);
    void readPosition(SG_UpdateNode& command, int bits);

    // BI_BinParserScene.cpp
    void readScene(SG_Scene& scene);
    std::unique_ptr<SG_Route> readRoutes();
    void readRouteBody(SG_Route& route, std::string_view name);
    SG_Field* readRouteEnd(const RouteEndSyntax& syntax);
    void readPROTOs(SG_Scene& scene);
    void readProto(SG_Scene& scene);
    void readProtoInterface(SG_Proto& proto);
    void readProtoBody(SG_Proto& proto);
    void readAnnotations(SG_Proto& proto);
    double readProtoBound(const SG_Field& interfaceField);

    // BI_BinParserNodes.cpp
    SG_NodeRef readNode();
    SG_NodeRef readReusedNode();
    NewNode readNodeType();
    NewNode readProtoInstance();
    std::optional<uint32_t> readNodeIdentity(SG_Node& node);
    void readMaskNodeDescription(SG_Node& node, const BI_BinaryNodeTemplate& fields);
    void readMaskInProto(SG_Node& node, const BI_BinaryNodeTemplate& fields);
    void readListNodeDescription(SG_Node& node, const BI_BinaryNodeTemplate& fields);
    void readListedIS(const SG_Node& node);
    SG_Field* readInterfaceReference();
    void readNodeField(SG_Node& node, const BI_BinaryNodeTemplate& fields, int index);
    void readScriptField(SG_SFString& element);
    void readScriptFieldDeclaration(SG_Node& script);
    [[nodiscard]] int getDepth() const { return static_cast<int>(m_openNodes.size()); }

    // BI_BinParserFields.cpp
    void readField(SG_Field& field, const Context& context);
    void readUnquantized(SG_Field& field, BI_NDT ndt = BI_NDT::kWorld) { readField(field, {{.ndt = ndt}}); }
    BI_Floats readFloats(size_t count);
    bool readQuantized(size_t count, BI_Floats& floats);
    [[nodiscard]] bool mayWarn() { return !std::exchange(m_context.hasWarned, true); }
    int32_t readInteger();
    int32_t readLinearInteger();
    int32_t readIndex();
    std::optional<int> findIndexBits();
    void readString(SG_SFString& field);
    bool checkBytesLeft(uint64_t count);
    bool readPredictive(SG_MField& field);
    template <typename ReadElement>
    void readElements(SG_MField& field, ReadElement readElement);
    void visitMFField(SG_MField& field);
    void visitMFFltVector(SG_MFFltVector& field);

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
    void visitMFBool(SG_MFBool& field) override { visitMFField(field); }
    void visitMFInt32(SG_MFInt32& field) override;
    void visitMFFloat(SG_MFFloat& field) override { visitMFFltVector(field); }
    void visitMFNode(SG_MFNode& field) override;
    void visitMFString(SG_MFString& field) override { visitMFField(field); }
    void visitMFTime(SG_MFTime& field) override { visitMFField(field); }
    void visitMFVec2f(SG_MFVec2f& field) override { visitMFFltVector(field); }
    void visitMFVec3f(SG_MFVec3f& field) override { visitMFFltVector(field); }
    void visitMFRotation(SG_MFRotation& field) override { visitMFFltVector(field); }
    void visitMFColor(SG_MFColor& field) override { visitMFFltVector(field); }
    void visitRoute(SG_Route& route) override;
    void visitRouteList(SG_Route*) override {}
    void visitScene(SG_Scene& scene) override { readScene(scene); }
    void visitProto(SG_Proto&) override {}

    BI_NodeScope* m_nodes;               ///< The state's, or that of the PROTO being declared.
    SG_Proto* m_proto = nullptr;         ///< The PROTO whose body is being read.
    SG_Scene* m_newNodesScene = nullptr; ///< The scene whose tree is being read, which new nodes join.
    bool m_isNameRedefined = false;      ///< Whether a node took a DEF name that another had.
    Context m_context;
    std::vector<const SG_Node*> m_openNodes; ///< Those whose fields are being read, outermost first.
    BI_QuantizationEnvironment m_quantization;
    BI_ElementBudget m_budget;
    BI_PredictiveMFDecoder m_predictive;
    double m_time = 0.0;
    int m_protoDepth = 0;
    int m_protoCount = 0;
    bool m_isSound = true;
};
