/*
 * Turns tables of field declarations into the interfaces of four node types. Each row gives a
 * scope, a type, a name and, in some rows, the text of a default. A derived constructor passes its
 * type name and table to the base constructor, which makes one field for each row. The tables are
 * constants shared by the nodes of a type, while the fields made from them belong to one node.
 */
#include "general/scenegraph/SG_PseudoNodes.h"

namespace {

using enum SG_Scope;
using enum SG_Type;

constexpr SG_FieldDeclaration kSyncGroup[] = {
    {kExposedField, kMFNode, "children"},
};

constexpr SG_FieldDeclaration kMovieInfo[] = {
    {kExposedField, kSFFloat, "timeScale", "1000"},
    {kExposedField, kSFFloat, "duration", "3600000"},
};

constexpr SG_FieldDeclaration kMediaInfo[] = {
    {kExposedField, kSFString, "name", ""}, {kExposedField, kSFString, "url", ""},
    {kExposedField, kSFInt32, "od", "-1"},  {kExposedField, kSFFloat, "duration", "-1"},
    {kExposedField, kSFFloat, "offset"},
};

constexpr SG_FieldDeclaration kAnim[] = {
    {kExposedField, kSFString, "ID", ""},
    {kExposedField, kSFNode, "timeSensor"},
    {kExposedField, kSFNode, "interpolator"},
    {kExposedField, kSFInt32, "position", "-1"},
    {kExposedField, kMFTime, "time"},
    {kExposedField, kMFFloat, "value"},
    {kExposedField, kSFBool, "useDefault", "TRUE"},
    {kExposedField, kSFBool, "useEfficientFloat"},
    {kExposedField, kSFInt32, "frameRate", "25"},
    {kExposedField, kSFFloat, "error", "-1"},
    {kExposedField, kSFInt32, "Ibits", "8"},
    {kExposedField, kSFInt32, "Pbits", "8"},
    {kExposedField, kSFString, "liveField", ""},
    {kExposedField, kMFFloat, "min"},
    {kExposedField, kMFFloat, "max"},
    {kExposedField, kMFInt32, "Pmin"},
    {kExposedField, kSFInt32, "intraInterval"},
    {kExposedField, kSFNode, "bifsConfig"},
    {kExposedField, kSFNode, "animationStream"},
};

} // namespace

SG_PseudoNode::SG_PseudoNode(std::string_view typeName, std::span<const SG_FieldDeclaration> fields)
    : SG_Node(typeName, static_cast<int>(fields.size()))
{
    // A field's slot is its row in the table, so moving a row changes its index: in Anim,
    // "position" is the fourth row and gets slot 3. `SG_Node` was given the row count, so the last
    // row fills the last slot.
    int slot = 0;
    for (const SG_FieldDeclaration& declaration : fields)
        setField(slot++, declaration.makeField());
}

SG_SyncGroupNode::SG_SyncGroupNode() : SG_PseudoNode("SyncGroup", kSyncGroup) {}

SG_MovieInfoNode::SG_MovieInfoNode() : SG_PseudoNode("MovieInfo", kMovieInfo) {}

SG_MediaInfoNode::SG_MediaInfoNode() : SG_PseudoNode("MediaInfo", kMediaInfo) {}

SG_AnimNode::SG_AnimNode() : SG_PseudoNode("Anim", kAnim) {}
