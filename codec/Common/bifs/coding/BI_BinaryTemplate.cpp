/*
 * Maps the type codes of a BIFS stream to node type numbers, and node types, PROTOs and Scripts to
 * templates that tell how their fields are addressed and coded. The built-in part is computed
 * once, on first use, by resolving the names in the coding tables against `SG_NodeTypeTable`.
 * PROTO definitions and Scripts get their templates on demand, in a table that each object keeps
 * by node address and clears of deleted nodes as it grows. Versions count from 1, the arrays
 * behind them from 0.
 */
#include "codec/Common/bifs/coding/BI_BinaryTemplate.h"

#include "codec/Common/bifs/coding/BI_CodingTables.h"
#include "general/os/OS_Debug.h"
#include "general/scenegraph/SG_NodeTypeTable.h"

#include <algorithm>

namespace {

// Holds only while `kTemporal` is the last enumerator; a later one would index past `m_members`.
constexpr size_t kNDTCount = static_cast<size_t>(BI_NDT::kTemporal) + 1;
constexpr size_t kNodeTypeCount = BI_BinaryTemplate::kNodeTypeCount;

/// The node type number at which each version ends.
constexpr std::array<int, BI_BinaryTemplate::kMaxVersion> kVersionEnds = {100, 112, 115, 120};

// Names are parted by exactly one space. In "key keyValue", `find` gives 3, so "key" is visited
// and 4 characters go; then `find` gives `npos`, which is cut to 8, the length of the rest.
template <typename Visit>
void forEachName(std::string_view names, Visit visit)
{
    while (!names.empty()) {
        const size_t length = std::min(names.find(' '), names.size());
        visit(names.substr(0, length));
        names.remove_prefix(std::min(length + 1, names.size()));
    }
}

// Visits in the order of the list. A name that the type table lacks is left out, so later types in
// a node data type would get codes that are one too low.
template <typename Visit>
void forEachNodeType(std::string_view names, Visit visit)
{
    forEachName(names, [&](std::string_view name) {
        const std::optional<int> nodeType = SG_NodeTypeTable::find(name);
        if (OS_ASSERT(nodeType.has_value()))
            visit(*nodeType);
    });
}

/// The coding tables with their names resolved to numbers. Immutable, and shared by all streams.
class BuiltinTables {
public:
    static const BuiltinTables& get()
    {
        static const BuiltinTables tables;
        return tables;
    }

    [[nodiscard]] std::span<const uint8_t> getMembers(BI_NDT ndt, int version) const
    {
        return m_members[static_cast<size_t>(ndt)][static_cast<size_t>(version - 1)];
    }

    [[nodiscard]] const BI_BinaryNodeTemplate& getTemplate(int nodeType) const
    {
        return m_templates[static_cast<size_t>(nodeType)];
    }

private:
    using Codings = std::array<std::vector<BI_FieldCoding>, kNodeTypeCount>;

    BuiltinTables()
    {
        for (int nodeType = 0; nodeType < BI_BinaryTemplate::kNodeTypeCount; ++nodeType)
            addMember(BI_NDT::kWorld, nodeType);
        for (const BI_NDTRow& row : BI_getNDTRows())
            forEachNodeType(row.nodeTypes, [&](int nodeType) { addMember(row.ndt, nodeType); });
        makeTemplates();
    }

    // Appends, so the order of calls becomes the order of codes within a version. Type 99 gets
    // index 0, version 1; type 100 equals the first end, so `upper_bound` moves on to index 1,
    // version 2. Numbers must stay below 120, or the index would be 4, past the last list.
    void addMember(BI_NDT ndt, int nodeType)
    {
        const auto version = std::ranges::upper_bound(kVersionEnds, nodeType) - kVersionEnds.begin();
        m_members[static_cast<size_t>(ndt)][static_cast<size_t>(version)].push_back(
            static_cast<uint8_t>(nodeType));
    }

    void makeTemplates()
    {
        const auto types = SG_NodeTypeTable::getTypes();
        Codings codings;
        for (size_t type = 0; type < kNodeTypeCount; ++type)
            codings[type].resize(types[type].fields.size());
        // Confirmed rows come last because `enter` replaces a field's whole coding, so they win
        // over an unconfirmed row for the same field.
        for (const auto rows : {BI_getUnconfirmedFieldRows(), BI_getConfirmedFieldRows()}) {
            for (const BI_FieldRow& row : rows)
                forEachNodeType(row.nodeTypes,
                                [&](int type) { enter(row, static_cast<size_t>(type), codings); });
        }
        // Runs only once all rows are entered: `addField` copies the coding and decides from its
        // animation category whether BIFS-Anim can reference the field.
        for (size_t type = 0; type < kNodeTypeCount; ++type) {
            for (size_t field = 0; field < codings[type].size(); ++field)
                m_templates[type].addField(types[type].fields[field].scope, codings[type][field]);
        }
    }

    static void enter(const BI_FieldRow& row, size_t nodeType, Codings& codings)
    {
        const auto fields = SG_NodeTypeTable::getTypes()[nodeType].fields;
        forEachName(row.fields, [&](std::string_view name) {
            const auto field = std::ranges::find(fields, name, &SG_FieldDeclaration::name);
            if (OS_ASSERT(field != fields.end()))
                codings[nodeType][static_cast<size_t>(field - fields.begin())] = row.coding;
        });
    }

    std::array<std::array<std::vector<uint8_t>, BI_BinaryTemplate::kMaxVersion>, kNDTCount> m_members;
    std::array<BI_BinaryNodeTemplate, kNodeTypeCount> m_templates;
};

uint32_t getFirstTypeCode(int version)
{
    return version == BI_BinaryTemplate::kProtoVersion ? 2 : 1;
}

BI_FieldCoding toCoding(const SG_ProtoAnnotation& annotation)
{
    return {.quantCategory = BI_Category{annotation.quantCategory},
            .animCategory = BI_Category{annotation.animCategory},
            .min = static_cast<float>(annotation.minValue),
            .max = static_cast<float>(annotation.maxValue),
            .bits = annotation.quantBits};
}

} // namespace

int BI_BinaryTemplate::getLocalNodeTypeBits(BI_NDT ndt, int version)
{
    // Code 0 takes up a value too, so the width must hold the count itself: four types in version
    // 1 use codes 0 to 4 and need 3 bits.
    return version > kMaxVersion ? -1 : BI_BinIn::bitsNeeded(getLocalNodeTypeCount(ndt, version));
}

uint32_t BI_BinaryTemplate::getLocalNodeTypeCount(BI_NDT ndt, int version)
{
    if (version > kMaxVersion)
        return 0;
    // With 10 types, version 1 uses codes 1 to 10 and gives 10; version 2 uses codes 2 to 11 and
    // gives 10 + 2 - 1 = 11.
    const auto members = static_cast<uint32_t>(BuiltinTables::get().getMembers(ndt, version).size());
    return members + getFirstTypeCode(version) - 1;
}

int BI_BinaryTemplate::getNodeType(BI_NDT ndt, int version, uint32_t code)
{
    // The subtraction is unsigned: code 0, or code 1 in version 2, would wrap to a huge index, so
    // callers must handle both beforehand.
    return BuiltinTables::get().getMembers(ndt, version)[code - getFirstTypeCode(version)];
}

std::string_view BI_BinaryTemplate::getNodeName(int nodeType)
{
    if (nodeType < 0 || nodeType >= kNodeTypeCount)
        return {};
    return SG_NodeTypeTable::getTypes()[static_cast<size_t>(nodeType)].name;
}

const BI_BinaryNodeTemplate& BI_BinaryTemplate::getBuiltinTemplate(int nodeType)
{
    return BuiltinTables::get().getTemplate(nodeType);
}

const BI_BinaryNodeTemplate* BI_BinaryTemplate::findTemplate(const SG_Node& node)
{
    const std::string& name = node.getTypeName();
    if (node.isProtoInstance()) {
        if (SG_Proto* definition = m_protos.findProto(name))
            return &addProtoTemplate(*definition);
        OS_LOG_ERROR(nullptr, "Can't create template: don't recognize PROTO %s", name.c_str());
        return nullptr;
    }
    if (const std::optional<int> nodeType = SG_NodeTypeTable::find(name);
        nodeType && *nodeType < kNodeTypeCount)
        return &getBuiltinTemplate(*nodeType);
    OS_LOG_WARNING(nullptr, "BinaryTemplate : Can't find node %s", name.c_str());
    return nullptr;
}

const BI_BinaryNodeTemplate* BI_BinaryTemplate::getTemplate(SG_Node* node)
{
    if (!node)
        return nullptr;
    if (node->getTypeName() != "Script")
        return findTemplate(*node);
    if (node->getDEFName().empty())
        node->setDEFName("Script" + std::to_string(m_scriptsNamed++));
    return &getDeclaredTemplate(*node);
}

const BI_BinaryNodeTemplate& BI_BinaryTemplate::addProtoTemplate(SG_Proto& definition)
{
    return getDeclaredTemplate(definition);
}

// Names are no key: every scene has its own "PROTO0" and its own "ID_5".
const BI_BinaryNodeTemplate& BI_BinaryTemplate::getDeclaredTemplate(SG_Node& node)
{
    // A freed node's address can be reused. The weak reference is then empty although the key
    // matches, and the template is built anew. A live node keeps its first template, so fields
    // declared later are not in it.
    if (const auto known = m_declared.find(&node); known != m_declared.end() && known->second.node)
        return known->second.fields;

    Declared declared{&node, {}};
    const SG_Proto* proto = node.asProto();
    for (int index = 0; index < node.getFieldCount(); ++index) {
        declared.fields.addField(node.getField(index)->getScope(),
                                 proto ? toCoding(proto->getAnnotation(index)) : BI_FieldCoding{});
    }
    // References to the other entries of an `unordered_map` survive both the erasing and a rehash,
    // so templates handed out for live nodes stay valid.
    forgetDeletedNodes();
    return m_declared.insert_or_assign(&node, std::move(declared)).first->second.fields;
}

// Sweeps each time the table has doubled, which keeps the cost for each entry constant.
void BI_BinaryTemplate::forgetDeletedNodes()
{
    if (m_declared.size() <= 2 * m_sizeAfterSweep)
        return;
    std::erase_if(m_declared, [](const auto& entry) { return !entry.second.node; });
    m_sizeAfterSweep = m_declared.size();
}
