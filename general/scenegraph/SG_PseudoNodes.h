#pragma once

#include "general/scenegraph/SG_Node.h"
#include "general/scenegraph/SG_NodeTypeTable.h"

/// Base of the node types that the text format has beyond ISO/IEC 14496-1. None is presented.
class SG_PseudoNode : public SG_Node {
protected:
    SG_PseudoNode(std::string_view typeName, std::span<const SG_FieldDeclaration> fields);
    ~SG_PseudoNode() override = default;
};

class SG_SyncGroupNode final : public SG_PseudoNode {
public:
    SG_SyncGroupNode();

private:
    ~SG_SyncGroupNode() override = default;
};

class SG_MovieInfoNode final : public SG_PseudoNode {
public:
    SG_MovieInfoNode();

private:
    ~SG_MovieInfoNode() override = default;
};

class SG_MediaInfoNode final : public SG_PseudoNode {
public:
    SG_MediaInfoNode();

private:
    ~SG_MediaInfoNode() override = default;
};

/// Describes one animated field. The parser chains the ones it reads; each holds the rest of its chain.
class SG_AnimNode final : public SG_PseudoNode {
public:
    SG_AnimNode();

    [[nodiscard]] SG_AnimNode* getNext() const { return m_next.get(); }
    void setNext(SG_Ref<SG_AnimNode> next) { m_next = std::move(next); }

private:
    // The chain goes when the node is freed, and `SG_DeferredFree` frees in a loop.
    ~SG_AnimNode() override = default;

    SG_Ref<SG_AnimNode> m_next;
};
