/*
 * Turns a type name or a table index into a node, trying the pseudo nodes, then the built-in
 * table, then the PROTOs in scope. For built-in types, models of the default fields are built from
 * the table once; later nodes get clones of them, so the default texts are not parsed again. PROTO
 * tables are held weakly and searched from the newest back, so whoever adds a table must keep it
 * alive.
 */
#include "general/scenegraph/SG_NodeCreator.h"

#include "general/os/OS_Permanent.h"
#include "general/scenegraph/SG_Reservation.h"
#include "general/scenegraph/commands/SG_UpdateNode.h"

namespace {

using Fields = std::vector<std::unique_ptr<const SG_Field>>;

/// The fields of a built-in type with their defaults, and the room that copies of them take in a block.
/// The copies borrow the names of these fields.
struct Model {
    std::string typeName;
    Fields fields;
    // Keeps what lendNames() returned alive as long as the model.
    std::vector<std::shared_ptr<const void>> names;
    size_t blockSize = 0;
};

/// Read once; a new node clones the fields. Never destroyed, since the clones may outlive any static.
const Model& getModel(size_t typeIndex)
{
    static OS_Permanent<const std::vector<Model>> models([] {
        std::vector<Model> all;
        for (const SG_NodeType& type : SG_NodeTypeTable::getTypes()) {
            Model& model = all.emplace_back();
            model.typeName = type.name;
            for (const SG_FieldDeclaration& declaration : type.fields) {
                auto field = declaration.makeField();
                model.names.push_back(field->lendNames());
                model.fields.push_back(std::move(field));
            }
            // A trial run: the fields are cloned and dropped again, just to learn how much room
            // they take.
            model.blockSize = SG_FieldBlock::measure([&] {
                for (const auto& field : model.fields)
                    std::ignore = field->clone();
            });
        }
        return all;
    }());
    return (*models)[typeIndex];
}

SG_NodeRef createPseudoNode(std::string_view typeName)
{
    if (typeName == "Update")
        return SG_makeNode<SG_UpdateNode>();
    if (typeName == "Anim")
        return SG_makeNode<SG_AnimNode>();
    if (typeName == "MediaInfo")
        return SG_makeNode<SG_MediaInfoNode>();
    if (typeName == "MovieInfo")
        return SG_makeNode<SG_MovieInfoNode>();
    if (typeName == "SyncGroup")
        return SG_makeNode<SG_SyncGroupNode>();
    return nullptr;
}

} // namespace

bool SG_NodeCreator::addProtoTable(const std::shared_ptr<SG_ProtoTable>& table)
{
    // A stream adds a table for each scene replacement. Sweeping out the dead ones only when the
    // vector is about to grow keeps that linear.
    if (m_protoTables.size() == m_protoTables.capacity()) {
        // Erasing keeps the order of the rest, on which findProto() depends. With 4 entries, 1 of
        // them dead, 3 stay and room for 6 is reserved.
        std::erase_if(m_protoTables, [](const auto& entry) { return entry.expired(); });
        m_protoTables.reserve(2 * m_protoTables.size());
    }
    m_protoTables.push_back(table);
    return true;
}

void SG_NodeCreator::popProtoTable()
{
    if (!m_protoTables.empty())
        m_protoTables.pop_back();
}

// The pointer owns nothing: the lock on the table ends on return, so the table must be kept alive
// elsewhere.
SG_Proto* SG_NodeCreator::findProto(std::string_view name) const
{
    for (auto entry = m_protoTables.rbegin(); entry != m_protoTables.rend(); ++entry)
        if (const auto table = entry->lock())
            if (SG_Proto* proto = table->get(name).get())
                return proto;
    return nullptr;
}

SG_NodeRef SG_NodeCreator::createNode(std::string_view typeName) const
{
    if (SG_NodeRef node = createPseudoNode(typeName))
        return node;
    if (const auto index = SG_NodeTypeTable::find(typeName))
        return createBuiltinNode(*index);
    // Reached last, so a PROTO named like a built-in type is not found here.
    if (SG_Proto* proto = findProto(typeName))
        return SG_NodeMemory::hasRoom() ? proto->createInstance() : nullptr;
    return nullptr;
}

SG_NodeRef SG_NodeCreator::createBuiltinNode(int index)
{
    // The bounds are tested before the cast, as a negative index would become a huge size_t.
    if (index < 0 || index >= SG_NodeTypeTable::kCount || !SG_NodeMemory::hasRoom())
        return nullptr;
    const auto typeIndex = static_cast<size_t>(index);
    const Model& model = getModel(typeIndex);

    const size_t slots = model.fields.size() * sizeof(SG_FieldSlots::Slot);
    // The block is to hold the node, its slots and the clones, so their sizes are added up before
    // any of them is made.
    const SG_FieldBlock block(SG_FieldBlock::roomFor(sizeof(SG_Node)) + SG_FieldBlock::roomFor(slots)
                              + model.blockSize);
    auto node = SG_makeNode<SG_Node>(SG_PermanentName{model.typeName}, static_cast<int>(model.fields.size()));
    // Slots follow the order of the table, by which BIFS addresses fields.
    int slot = 0;
    for (const auto& declared : model.fields) {
        auto field = declared->clone();
        field->setScope(declared->getScope());
        field->setIsDefault(true);
        node->setField(slot++, std::move(field));
    }
    return node;
}
