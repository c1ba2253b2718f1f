#pragma once

#include "general/scenegraph/SG_Proto.h"

/// Makes nodes by type name: the pseudo nodes ("Update", "Anim", "MediaInfo", "MovieInfo",
/// "SyncGroup"), the built-in types, and instances of the PROTOs in scope, searched in that order.
/// It costs nothing to construct. One thread at a time.
class SG_NodeCreator {
public:
    /// Brings a table's PROTOs into scope, in front of the others, for as long as the table lives.
    bool addProtoTable(const std::shared_ptr<SG_ProtoTable>& table);

    /// Takes the table added last out of scope.
    void popProtoTable();

    /// The definition that the name stands for, or null.
    [[nodiscard]] SG_Proto* findProto(std::string_view name) const;

    /// A node whose fields hold their defaults; null, without a message, for an unknown name.
    [[nodiscard]] SG_NodeRef createNode(std::string_view typeName) const;

    /// By index in `SG_NodeTypeTable`; null outside it.
    [[nodiscard]] static SG_NodeRef createBuiltinNode(int index);

private:
    std::vector<std::weak_ptr<SG_ProtoTable>> m_protoTables;
};
