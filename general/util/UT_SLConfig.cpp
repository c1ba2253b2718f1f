#include "general/util/UT_SLConfig.h"

bool UT_SLConfig::applyPredefined()
{
    UT_SLConfig layout{.predefined = predefined};
    switch (predefined) {
    case 0: return true;
    case 1:
        layout.timeStampResolution = 1000;
        layout.timeStampLength = 32;
        break;
    case kPredefinedForFiles: layout.useTimeStampsFlag = true; break;
    case 3:
    case 4: layout.useAccessUnitEndFlag = true; break;
    default: return false;
    }
    layout.timeScale = timeScale;
    layout.accessUnitDuration = accessUnitDuration;
    layout.compositionUnitDuration = compositionUnitDuration;
    layout.startDecodingTimeStamp = startDecodingTimeStamp;
    layout.startCompositionTimeStamp = startCompositionTimeStamp;
    *this = layout;
    return true;
}
