#pragma once

#include "general/scenegraph/SG_NodeCreator.h"
#include "general/scenegraph/commands/SG_UpdateFrame.h"
#include "general/scenegraph/text/SG_Tokenizer.h"

/// Reads the text scene format (docs/text-scenes.md) into nodes, routes and commands.
///
///     SG_Parser parser;
///     parser.pushDataInputSource(bytes);
///     std::unique_ptr<SG_UpdateFrame> frames = parser.parseUpdateFrames();
///
/// What it returns belongs to the caller. It remembers DEF names and PROTOs for later input, but
/// only for as long as the caller keeps them alive. A construct with an error is logged and yields
/// nothing, and reading goes on after it. One thread at a time.
class SG_Parser final : public SG_Tokenizer {
public:
    /// How deeply nodes, DEF prefixes and PROTO declarations may nest.
    static constexpr int kMaxNesting = 400;

    /// Forgets all names, PROTOs and counts; the input sources stay.
    void reset();

    /// Whether the nodes took all the memory that they may, which ended the input, until a new input.
    [[nodiscard]] bool hasRunOutOfNodes() const { return hasEnded() && !wasInterrupted(); }

    /// The next command, with its targets resolved; a plain scene is one scene replacement.
    /// Null at the end of the input or after an error that ends the command.
    [[nodiscard]] SG_Ref<SG_UpdateNode> parseUpdate();

    /// All the commands up to the first null, in one frame for each time, earliest first.
    [[nodiscard]] std::unique_ptr<SG_UpdateFrame> parseUpdateFrames();

    /// Resolves what the command's "ID" names and reads its "value".
    void preprocessUpdate(SG_UpdateNode& command);

    /// The scene whose DEF names the "ID" of a command may name besides those of the input, as those of a
    /// stream that changes a scene made elsewhere; none by default. The input's own names come first.
    void setOuterScene(SG_Scene* scene) { m_outerScene = scene; }

    /// One node; null for "NULL", an error or the end of the input.
    [[nodiscard]] SG_NodeRef parseNode();

    /// `parseNode` with `scene` as the place for PROTOs and routes.
    [[nodiscard]] SG_NodeRef parseTopNode(SG_Scene& scene);

    /// The body of a Script node, from its opening brace.
    bool parseScriptNode(SG_Node& script);

    /// A PROTO or EXTERNPROTO declaration after its keyword.
    bool parseProto(bool isExtern);

    /// One connected route that is in no scene yet, or null.
    [[nodiscard]] std::unique_ptr<SG_Route> parseRoute();
    bool parseRouteIntoScene();

    /// Reads the route statements that follow, between the scene's own DEF names; a route that fails is
    /// logged and lost alone. False when none was added.
    bool parseRoutes(SG_Scene& scene);

    /// Reads a value of the field's type into it.
    void readField(SG_Field& field);

    /// After an error these give zero, false or no text.
    int32_t readInt();
    double readFloat();
    bool readBool();
    std::optional<std::string> readSFString();
    /// Leaves a token that is no pixel to be read again.
    std::optional<uint32_t> readPixel();

    /// After an error the list holds what came before it.
    void readMFBool(SG_MFBool& field);
    void readMFInt32(SG_MFInt32& field);
    void readMFFloat(SG_MFFloat& field);
    void readMFTime(SG_MFTime& field);
    void readMFVector(SG_MFFltVector& field);
    void readMFNode(SG_MFNode& field);
    void readMFString(SG_MFString& field);
    void readSFImage(SG_SFImage& field);
    /// Reads past the numbers that follow, up to the first token that is none.
    void skipNumbers();

    /// The last "BIFSConfig" statement, and the "Anim" statements from the last one back; or null.
    [[nodiscard]] SG_Node* getBIFSConfig() const { return m_config.get(); }
    [[nodiscard]] SG_AnimNode* getAnimList() const { return m_animList.get(); }

    /// How many DEFs were read, counting those inside strings.
    [[nodiscard]] int getDEFNodeCount() const { return m_defNodeCount; }
    [[nodiscard]] int getDEFRouteCount() const { return m_defRouteCount; }

private:
    class ProtoScope;
    struct TargetMessages;

    /// "node.field", in a route or in the ID of a command.
    struct FieldPath {
        static constexpr size_t kNameLength = 127;

        FieldPath(std::string_view nodeName, std::string_view fieldName)
            : node(nodeName.substr(0, kNameLength)), field(fieldName.substr(0, kNameLength))
        {}

        std::string node;
        std::string field;
    };

    [[nodiscard]] bool isKeyword(std::string_view keyword) const;
    bool continuesBefore(SG_Token closer);
    std::string readTokenText(size_t maxLength);
    bool expectOpenBrace();
    SG_NodeRef abandonNode();
    void skipNestedText();
    void skipUnknownNode();

    void enterScene(SG_Scene& scene);
    SG_Scene& requireScene();
    std::unique_ptr<SG_Scene> takeScene();

    bool parseDeclarations();
    SG_NodeRef parseDEF();
    SG_NodeRef parseUSE();
    SG_NodeRef parseNodeOfType();
    bool parseFields(SG_Node& node);
    bool parseIS(SG_Field* field);
    SG_Field* parseScriptField(SG_Node& script);
    bool parseProtoInterface(SG_Proto& proto);
    bool parseProtoField(SG_Proto& proto);
    bool parseProtoBody(SG_Proto& proto);
    std::unique_ptr<SG_Route> parseRouteAmong(const SG_DEFTable& nodes);
    std::optional<FieldPath> parseRouteEnd();
    bool startsRoute();
    bool expectInRoute(bool isThere, const char* expected) const;

    void countDEFs(std::string_view text);
    [[nodiscard]] std::optional<double> getNumber() const;
    template <typename Take>
    void readList(SG_MField& field, const char* expected, const char* expectedInList, Take take);
    void readNodesUntil(SG_Token closer, SG_MFNode& field);

    void parseConfig();
    void parseAnim();
    SG_Ref<SG_UpdateNode> parseUpdateBlock();
    bool parseUpdateFields(SG_UpdateNode& command);
    SG_Ref<SG_UpdateNode> parsePlainScene();
    SG_NodeRef parseFurtherNodes(SG_NodeRef first);
    void parseRoutesToTheEnd(SG_Scene& scene);
    bool startsFurtherNode();

    void resolveDeletion(SG_UpdateNode& command);
    void resolveInsertion(SG_UpdateNode& command);
    void resolveReplacement(SG_UpdateNode& command);
    void resolveRouteReplacement(SG_UpdateNode& command);
    void resolveSceneReplacement(SG_UpdateNode& command);
    [[nodiscard]] SG_Node* findTarget(const std::string& name) const;
    SG_Node* resolveNode(SG_UpdateNode& command, const char* commandName);
    SG_Field* resolveField(SG_UpdateNode& command, const TargetMessages& messages);
    SG_MField* resolveList(SG_UpdateNode& command, const TargetMessages& messages);

    SG_NodeCreator m_creator;
    SG_DEFTable m_defs;
    SG_Weak<SG_Scene> m_scene;
    SG_Weak<SG_Scene> m_outerScene;
    std::vector<std::unique_ptr<SG_Scene>> m_ownScenes; // Homes of PROTOs declared outside any scene.
    SG_Proto* m_proto = nullptr;
    SG_NodeRef m_config;
    SG_Ref<SG_AnimNode> m_animList;
    int m_nesting = 0;
    int m_protoCount = 0;
    int m_defNodeCount = 0;
    int m_defRouteCount = 0;
};

/// The field of a declaration such as "eventIn SFTime go"; null for an unknown scope or type.
[[nodiscard]] std::unique_ptr<SG_Field> makeFieldFromText(std::string_view scope, std::string_view type,
                                                          std::string_view name);
