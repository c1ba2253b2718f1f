// Which class presents which type of node.

#include "general/os/OS_Debug.h"
#include "player/presenter/AV_Object.h"
#include "player/presenter/ScriptNode/AV_Script.h"
#include "player/presenter/appearance/AV_Appearance.h"
#include "player/presenter/appearance/AV_Material2D.h"
#include "player/presenter/appearance/AV_MaterialKey.h"
#include "player/presenter/appearance/AV_Shape.h"
#include "player/presenter/behaviour/AV_Conditional.h"
#include "player/presenter/behaviour/AV_Interpolator.h"
#include "player/presenter/behaviour/AV_Valuator.h"
#include "player/presenter/behaviour/AV_WorldInfo.h"
#include "player/presenter/bindable/AV_Background2D.h"
#include "player/presenter/geometry/AV_Bitmap.h"
#include "player/presenter/geometry/AV_Circle.h"
#include "player/presenter/geometry/AV_Curve2D.h"
#include "player/presenter/geometry/AV_IndexedFaceSet2D.h"
#include "player/presenter/geometry/AV_IndexedLineSet2D.h"
#include "player/presenter/geometry/AV_PointSet2D.h"
#include "player/presenter/geometry/AV_Rectangle.h"
#include "player/presenter/grouping/AV_Anchor.h"
#include "player/presenter/grouping/AV_Group.h"
#include "player/presenter/grouping/AV_Layer2D.h"
#include "player/presenter/grouping/AV_OrderedGroup.h"
#include "player/presenter/grouping/AV_ProtoInstance.h"
#include "player/presenter/grouping/AV_Switch.h"
#include "player/presenter/grouping/AV_Transform2D.h"
#include "player/presenter/media/AV_AnimationStream.h"
#include "player/presenter/media/AV_Inline.h"
#include "player/presenter/media/AV_MediaControl.h"
#include "player/presenter/media/AV_MediaSensor.h"
#include "player/presenter/sensor/AV_DiscSensor.h"
#include "player/presenter/sensor/AV_PlaneSensor2D.h"
#include "player/presenter/sensor/AV_ProximitySensor2D.h"
#include "player/presenter/sensor/AV_TimeSensor.h"
#include "player/presenter/sensor/AV_TouchSensor.h"
#include "player/presenter/sound/AV_AudioBuffer.h"
#include "player/presenter/sound/AV_AudioClip.h"
#include "player/presenter/sound/AV_Sound2D.h"
#include "player/presenter/text/AV_FontStyle.h"
#include "player/presenter/text/AV_Text.h"
#include "player/presenter/texture/AV_ImageTexture.h"
#include "player/presenter/texture/AV_MatteTexture.h"
#include "player/presenter/texture/AV_MovieTexture.h"
#include "player/presenter/texture/AV_PixelTexture.h"

#include <algorithm>

namespace {

// Gives every class the same plain function signature, because the address of a constructor cannot
// be taken and the table needs something to point to. Class must derive from AV_Object and have a
// constructor that takes these three arguments. The object is handed on, and in the end destroyed,
// as an AV_Object, which calls for a virtual destructor there.
template <typename Class>
std::unique_ptr<AV_Object> newObject(AV_Object& parent, SG_Node* node, AV_Object* layer)
{
    return std::make_unique<Class>(parent, node, layer);
}

// Pairs the type name of a node with the function that makes its presenter. The names view string
// literals, which last as long as the program.
struct PresentedType {
    std::string_view name;
    std::unique_ptr<AV_Object> (*construct)(AV_Object& parent, SG_Node* node, AV_Object* layer);
};

// To present another type of node, include its header and add a row. The name must equal what
// getTypeName returns, letter for letter, or the node ends in the warning below. The search runs
// from the top and needs no sorting; if a name stood here twice, the first row would win.
constexpr PresentedType kPresentedTypes[] = {
    {"Anchor", newObject<AV_Anchor>},
    {"AnimationStream", newObject<AV_AnimationStream>},
    {"Appearance", newObject<AV_Appearance>},
    {"AudioBuffer", newObject<AV_AudioBuffer>},
    {"AudioClip", newObject<AV_AudioClip>},
    {"AudioSource", newObject<AV_AudioSource>},
    {"Background2D", newObject<AV_Background2D>},
    {"Bitmap", newObject<AV_Bitmap>},
    {"Circle", newObject<AV_Circle>},
    {"ColorInterpolator", newObject<AV_ColorInterpolator>},
    {"Conditional", newObject<AV_Conditional>},
    {"CoordinateInterpolator2D", newObject<AV_CoordinateInterpolator2D>},
    {"Curve2D", newObject<AV_Curve2D>},
    {"DiscSensor", newObject<AV_DiscSensor>},
    {"FontStyle", newObject<AV_FontStyle>},
    {"Group", newObject<AV_Group>},
    {"ImageTexture", newObject<AV_ImageTexture>},
    {"IndexedFaceSet2D", newObject<AV_IndexedFaceSet2D>},
    {"IndexedLineSet2D", newObject<AV_IndexedLineSet2D>},
    {"Inline", newObject<AV_Inline>},
    {"Layer2D", newObject<AV_Layer2D>},
    {"Material2D", newObject<AV_Material2D>},
    {"MaterialKey", newObject<AV_MaterialKey>},
    {"MatteTexture", newObject<AV_MatteTexture>},
    {"MediaControl", newObject<AV_MediaControl>},
    {"MediaSensor", newObject<AV_MediaSensor>},
    {"MovieTexture", newObject<AV_MovieTexture>},
    {"OrderedGroup", newObject<AV_OrderedGroup>},
    {"PixelTexture", newObject<AV_PixelTexture>},
    {"PlaneSensor2D", newObject<AV_PlaneSensor2D>},
    {"PointSet2D", newObject<AV_PointSet2D>},
    {"PositionInterpolator2D", newObject<AV_PositionInterpolator2D>},
    {"ProximitySensor2D", newObject<AV_ProximitySensor2D>},
    {"Rectangle", newObject<AV_Rectangle>},
    {"ScalarInterpolator", newObject<AV_ScalarInterpolator>},
    {"Script", newObject<AV_Script>},
    {"Shape", newObject<AV_Shape>},
    {"Sound2D", newObject<AV_Sound2D>},
    {"Switch", newObject<AV_Switch>},
    {"Text", newObject<AV_Text>},
    {"TimeSensor", newObject<AV_TimeSensor>},
    {"TouchSensor", newObject<AV_TouchSensor>},
    {"Transform2D", newObject<AV_Transform2D>},
    {"Valuator", newObject<AV_Valuator>},
    {"WorldInfo", newObject<AV_WorldInfo>},
};

} // namespace

// Makes the presenter for a node, or returns null when there is no node, when the parent refuses
// it or when its type is not in the table. Only the last case is logged, so a caller cannot tell
// them apart by the result. The caller owns the new object.
std::unique_ptr<AV_Object> AV_Object::construct(AV_Object& parent, SG_Node* node, AV_Object* layer)
{
    // The null test must come first, as mayAdopt is given the node by reference.
    if (!node || !parent.mayAdopt(*node))
        return nullptr;
    // Decided before the table is searched, so a proto instance gets this class even if its type
    // name equals that of a row, such as Group.
    if (node->isProtoInstance())
        return newObject<AV_ProtoInstance>(parent, node, layer);

    // Compares the name member of each row with the node's type name: Circle finds the row that
    // makes an AV_Circle, while circle would run to the end. The result points into the table, so
    // it stays good after the name it was compared with is gone.
    const auto type = std::ranges::find(kPresentedTypes, node->getTypeName(), &PresentedType::name);
    if (type != std::end(kPresentedTypes))
        return type->construct(parent, node, layer);
    // An unknown type is no hard failure: it leaves a warning with the name, and the caller gets
    // null just as for a node that was refused.
    OS_LOG_WARNING("update", "The node %s does not seem to be implemented", node->getTypeName().c_str());
    return nullptr;
}
