/*
 * Stores decoded values together with weak references to their fields, and later writes them into
 * the scene in the order in which they were added. Reading and applying are separate steps, so a
 * field may vanish in between.
 */
#include "codec/Common/bifs/anim/BI_AnimationFrame.h"

#include "general/os/OS_Debug.h"

namespace {

// Single fields ignore the element. False means a type without a case here, and then nothing has
// been set.
bool setField(SG_Field& field, int element, const BI_Floats& floats)
{
    switch (field.getType()) {
    case SG_Type::kSFFloat: static_cast<SG_SFFloat&>(field).setValue(floats[0]); break;
    case SG_Type::kSFTime: static_cast<SG_SFTime&>(field).setValue(floats[0]); break;
    case SG_Type::kSFInt32: static_cast<SG_SFInt32&>(field).setValue(UT_saturate<int32_t>(floats[0])); break;
    case SG_Type::kSFVec2f: static_cast<SG_SFVec2f&>(field).setValueFromArray(floats); break;
    case SG_Type::kSFVec3f: static_cast<SG_SFVec3f&>(field).setValueFromArray(floats); break;
    case SG_Type::kSFColor: static_cast<SG_SFColor&>(field).setValueFromArray(floats); break;
    case SG_Type::kSFRotation: static_cast<SG_SFRotation&>(field).setValueFromArray(floats); break;
    case SG_Type::kMFInt32:
        static_cast<SG_MFInt32&>(field).setValue(element, UT_saturate<int32_t>(floats[0]));
        break;
    // These lists share a base class that takes floats for one element; a list of integers does
    // not, and has its own case above.
    case SG_Type::kMFFloat:
    case SG_Type::kMFVec2f:
    case SG_Type::kMFVec3f:
    case SG_Type::kMFColor:
    case SG_Type::kMFRotation: static_cast<SG_MFFltVector&>(field).setElement(element, floats); break;
    default: return false;
    }
    return true;
}

} // namespace

void BI_AnimationFrame::addValues(const SG_WeakField& field, std::span<const BI_AnimValue> values)
{
    for (const BI_AnimValue& value : values)
        m_changes.push_back({field, value.element, value.floats});
}

bool BI_AnimationFrame::apply(SG_Scene&)
{
    for (const Change& change : m_changes) {
        // Any setter can set off a Conditional that deletes the node of the next.
        SG_Field* field = change.field.get();
        // A field that is gone is skipped without an error. A wrong type stops the frame, but the
        // changes before it stay in place.
        if (field && !setField(*field, change.element, change.floats)) {
            OS_LOG_ERROR(nullptr, "Animation Frame : invalid field type");
            return false;
        }
    }
    return true;
}
