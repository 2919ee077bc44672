// The engine's display-profile object made from parameters, handed changed
// parameters and asked to build. Failures go into the display logger.
#pragma once

#include "vireon/vireon.h"

inline namespace HuemaroTray {

// Null (logged) for null parameters or when the engine refuses.
CVDisplayProfileObjectRef createDisplayProfileObject(CVProfileDisplayParamsRef params);
bool modifyParameters(CVDisplayProfileObjectRef object, CVProfileDisplayParamsRef params);
bool buildProfile(CVDisplayProfileObjectRef object);

} // namespace HuemaroTray
