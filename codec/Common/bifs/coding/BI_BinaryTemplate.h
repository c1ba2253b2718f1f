#pragma once

#include "codec/Common/bifs/coding/BI_BinaryNodeTemplate.h"
#include "general/scenegraph/SG_NodeCreator.h"

/// Turns the numbers of a stream into node types and templates. The built-in types are the same for all
/// streams; an object adds the PROTOs and Scripts of its own. Owned by the stream's `BI_UpdateState`.
///
/// A node type is coded in the first of the four versions of the node tables that has it, behind a code 0
/// for each earlier one.
class BI_BinaryTemplate {
public:
    /// Node type numbers are the indices of `SG_NodeTypeTable`.
    static constexpr int kNodeTypeCount = 120;
    static constexpr int kMaxVersion = 4;

    /// In this version, code 1 announces a PROTO instance and the node types start at 2.
    static constexpr int kProtoVersion = 2;

    /// `protos` tells which definition an instance's name stands for.
    explicit BI_BinaryTemplate(const SG_NodeCreator& protos) : m_protos(protos) {}

    [[nodiscard]] static constexpr BI_NDT getTopNDT() { return BI_NDT::kTop; }

    /// The width of a code; -1 beyond the last version.
    [[nodiscard]] static int getLocalNodeTypeBits(BI_NDT ndt, int version);

    /// The largest valid code; 0 beyond the last version.
    [[nodiscard]] static uint32_t getLocalNodeTypeCount(BI_NDT ndt, int version);

    /// The code must be valid and stand for a node type.
    [[nodiscard]] static int getNodeType(BI_NDT ndt, int version, uint32_t code);

    /// Empty for a number that is no node type.
    [[nodiscard]] static std::string_view getNodeName(int nodeType);

    [[nodiscard]] static const BI_BinaryNodeTemplate& getBuiltinTemplate(int nodeType);

    /// The template of the node's type or PROTO; null, logged, when there is none.
    [[nodiscard]] const BI_BinaryNodeTemplate* findTemplate(const SG_Node& node);

    /// Like `findTemplate`, but covers the fields that a Script has declared, and gives a Script without
    /// a DEF name one. Null for null.
    [[nodiscard]] const BI_BinaryNodeTemplate* getTemplate(SG_Node* node);

    /// The template of a definition's interface. It lasts as long as the definition.
    const BI_BinaryNodeTemplate& addProtoTemplate(SG_Proto& definition);

private:
    struct Declared {
        SG_WeakNode node;
        BI_BinaryNodeTemplate fields;
    };

    const BI_BinaryNodeTemplate& getDeclaredTemplate(SG_Node& node);
    void forgetDeletedNodes();

    const SG_NodeCreator& m_protos;
    std::unordered_map<const SG_Node*, Declared> m_declared;
    size_t m_sizeAfterSweep = 0;
    uint32_t m_scriptsNamed = 0;
};
